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
  install(FILES ${QPXLINT_README} ${QPXLINT_MANUAL} DESTINATION .)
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
  install(FILES ${QPXLINT_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${QPXLINT_README} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME qpxlint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qpxlint")
set(CPACK_PACKAGE_CONTACT "qpxlint maintainers")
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
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

include(CPack)
