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

set(CPACK_PACKAGE_NAME kubbo-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kubbo tools' developers")
set(CPACK_PACKAGE_CONTACT "The Kubbo tools' developers <kubbo-tools@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kubbo level editor and Master System emulator and debugger")
set(CPACK_PACKAGE_DESCRIPTION
    "kubboedit draws the levels of the Master System game Kubbo; Quarvo runs and debugs Master System cartridge images; quarvo-headless runs them without a window; quarvo-dap lets editors debug them.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the programs link (Qt, SDL, the C++ runtime), found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
include(CPack)
