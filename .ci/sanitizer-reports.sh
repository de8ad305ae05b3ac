# Sourced by the sanitizer steps. Runs the command given and then fails when any sanitized
# process left a report in the folder $reports, showing each: a test that ignores the error
# stream would pass otherwise. Returns the command's status, or 1 for reports.
run_and_check_reports() {
  local kind=$1
  shift
  local status=0
  "$@" || status=$?
  if compgen -G "$reports/*" > /dev/null; then
    echo "$kind reports:"
    for report in "$reports"/*; do
      echo "--- $report"
      cat "$report"
    done
    status=1
  fi
  return "$status"
}
