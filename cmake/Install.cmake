# Installing the programs like any other Debian program: binaries, desktop entries, icons and
# MIME types (`cmake --install`), and a Debian package of them (`cpack -G DEB`).
include(GNUInstallDirs)

set(KUBBO_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
# quarvo-dap on the PATH is what editors start (editors/vscode).
install(TARGETS kubboedit quarvo-headless quarvo-dap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Quarvo)
  install(TARGETS Quarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KUBBO_DATA_DIR}/quarvo.desktop ${KUBBO_DATA_DIR}/kubboedit.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(icon quarvo kubboedit)
    install(FILES ${KUBBO_DATA_DIR}/icons/${icon}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${KUBBO_DATA_DIR}/icons/${icon}-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME ${icon}.png)
    endforeach()
  endforeach()
  install(FILES ${KUBBO_DATA_DIR}/kubbo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
endif()

# The package's documents: copyright, changelog and a manual page per program (from its --help),
# compressed as Debian wants them (gzip -9n: no name or time inside, so builds are repeatable).
set(KUBBO_MAINTAINER "Kubbo tools maintainers <maintainers@kubbo-tools.example.org>"
    CACHE STRING "Who maintains the package: its Maintainer field and changelog")
set(KUBBO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kubbo-tools)
configure_file(${KUBBO_DATA_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${KUBBO_DATA_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(KUBBO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${KUBBO_GZIP} -9n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
set(KUBBO_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${KUBBO_DOC_DIR})

find_program(KUBBO_HELP2MAN help2man)
if(KUBBO_HELP2MAN)
  set(summary_kubboedit "level editor for the Master System game Kubbo")
  set(summary_Quarvo "Master System emulator and debugger")
  set(summary_quarvo-headless "run a Master System cartridge image without a window")
  set(summary_quarvo-dap "Debug Adapter Protocol server for Master System cartridge images")
  foreach(program kubboedit Quarvo quarvo-headless quarvo-dap)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${KUBBO_HELP2MAN} --no-info --no-discard-stderr --name=${summary_${program}}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${KUBBO_GZIP} -9nf ${page}
      DEPENDS ${program} VERBATIM)
    list(APPEND KUBBO_PACKAGE_DOCS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
add_custom_target(package_docs ALL DEPENDS ${KUBBO_PACKAGE_DOCS})

set(CPACK_PACKAGE_NAME kubbo-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kubbo tools' developers")
set(CPACK_PACKAGE_CONTACT "${KUBBO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kubbo level editor and Master System emulator and debugger")
# Debian wants the long description in lines of under 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kubboedit draws the levels of the Master System game Kubbo and writes them into
a cartridge image. Quarvo runs and debugs Master System cartridge images, with
breakpoints, symbols, source lines and the video chip's viewers;
quarvo-headless runs them without a window, and quarvo-dap lets editors debug
them over the Debug Adapter Protocol.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Stripped programs in the package, their debugging symbols in a -dbgsym package beside it
# (the split strips them; stripping first would leave the symbols nothing to take).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/FixDebugPackage.cmake)
# The libraries the programs link (Qt, SDL, the C++ runtime), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
include(CPack)
