#!/bin/sh
# Runs a Windows program under Wine, the emulator of cross builds. Address space randomisation
# is turned off where the system allows it: with it, Wine 8 now and then fails to start a
# program (it finds another mapping where its shared user data belongs, and exits with 1).
arch=$(uname -m)
if setarch "$arch" -R true 2>/dev/null; then
  exec setarch "$arch" -R wine "$@"
fi
exec wine "$@"
