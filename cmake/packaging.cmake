# Installation and packages. `cmake --install` puts the program and its manual page in place;
# `cpack` makes a Debian package from a POSIX build and a zip from a Windows build. Both take
# their version from project().

include(GNUInstallDirs)

# `qpxlint --version` names the same version as the packages.
target_compile_definitions(qpxlint PRIVATE QPXLINT_VERSION="${PROJECT_VERSION}")

set(QPXLINT_MANUAL ${PROJECT_SOURCE_DIR}/man/qpxlint.1)
set(QPXLINT_README ${PROJECT_SOURCE_DIR}/README.md)

if(WIN32)
  # The zip unpacks to one folder holding the program and its documents side by side. Windows
  # has no man, so the manual goes in as plain text as well when groff can render it here.
  install(TARGETS qpxlint RUNTIME DESTINATION .)
  install(FILES ${QPXLINT_README} ${PROJECT_SOURCE_DIR}/LICENSE ${QPXLINT_MANUAL} DESTINATION .)
  find_program(QPXLINT_GROFF groff)
  if(QPXLINT_GROFF)
    set(QPXLINT_MANUAL_TEXT ${CMAKE_CURRENT_BINARY_DIR}/qpxlint.txt)
    execute_process(COMMAND ${QPXLINT_GROFF} -man -Tascii -P-c -P-b -P-u ${QPXLINT_MANUAL}
      OUTPUT_FILE ${QPXLINT_MANUAL_TEXT} RESULT_VARIABLE QPXLINT_GROFF_RESULT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QPXLINT_MANUAL})
    if(QPXLINT_GROFF_RESULT EQUAL 0)
      install(FILES ${QPXLINT_MANUAL_TEXT} DESTINATION .)
    endif()
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qpxlint-${PROJECT_VERSION}-windows)
else()
  install(TARGETS qpxlint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QPXLINT_README} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Debian wants the manual page and the changelog compressed, without the name and time that
  # plain gzip stores (they would make every build's package differ).
  find_program(QPXLINT_GZIP gzip REQUIRED)
  set(QPXLINT_COMPRESSED)
  foreach(source IN ITEMS ${QPXLINT_MANUAL} ${PROJECT_SOURCE_DIR}/CHANGELOG)
    get_filename_component(name ${source} NAME)
    string(TOLOWER ${name} name)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      COMMAND ${QPXLINT_GZIP} -9nf ${copy}
      DEPENDS ${source} VERBATIM)
    list(APPEND QPXLINT_COMPRESSED ${copy}.gz)
  endforeach()
  add_custom_target(qpxlint_documents ALL DEPENDS ${QPXLINT_COMPRESSED})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/qpxlint.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The copyright file in Debian's machine-readable form, made from LICENSE: its copyright
  # line, then the licence text, each line indented and each empty line a lone ".".
  set(QPXLINT_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QPXLINT_LICENSE})
  file(READ ${QPXLINT_LICENSE} licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.*)$")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\"")
  endif()
  set(holders "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qpxlint

Files: *
Copyright: ${holders}
License: Expat

License: Expat
 ${text}
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # lintian's tags that do not hold for this program, each with its reason (see the file).
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian/qpxlint DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME qpxlint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qpxlint")
set(CPACK_PACKAGE_CONTACT "qpxlint maintainers <maintainers@qpxlint.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checker for ZX Spectrum sound-chip music playlists")
set(CPACK_PACKAGE_DESCRIPTION "qpxlint checks the QPX and M3U playlists of a ZX Spectrum sound-chip music
player: the QPX header, parameter blocks, keywords and values, that every
entry names an existing file of a known type, and that offsets and lengths
agree with the file sizes.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime dependencies are read from the binary when dpkg-shlibdeps is there.
find_program(QPXLINT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QPXLINT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  if(NOT QPXLINT_STATIC_CXX_RUNTIME)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
endif()

include(CPack)
