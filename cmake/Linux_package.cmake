# The Linux packages: `cpack -G DEB` in the build folder makes
#   ovex-terminal_<version>_<arch>.deb  the program, its desktop entry and icon; depends on Debian's Qt 6
#   miv-sim_<version>_<arch>.deb        the simulated controller, optional (suggested by the first), no Qt
# Installed under /usr, the program keeps its settings in the user's configuration folder.
set(ovex_icon_sizes 48 64 128 256)

install(TARGETS ovex-terminal RUNTIME DESTINATION bin COMPONENT terminal)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/app/ovex-terminal.desktop DESTINATION share/applications
        COMPONENT terminal)
foreach(size IN LISTS ovex_icon_sizes)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/ovex-terminal-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ovex-terminal.png COMPONENT terminal)
endforeach()
if(TARGET miv-sim)
    install(TARGETS miv-sim RUNTIME DESTINATION bin COMPONENT simulator)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovex-terminal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal simulator)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps debug information; the packages do not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OVEX terminal developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the programs link to (libqt6widgets6, libqt6gui6, libqt6core6, libstdc++6 ...) come from
# dpkg-shlibdeps; the Qt platform plugins are loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME ovex-terminal)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_DEPENDS "qt6-qpa-plugins (>= 6.4), libqcustomplot2.1-qt6")
set(CPACK_DEBIAN_TERMINAL_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation")
set(CPACK_DEBIAN_TERMINAL_PACKAGE_SUGGESTS miv-sim)
set(CPACK_COMPONENT_TERMINAL_DESCRIPTION
    "Service terminal for the MIV heating controller\n Connects to the controller over a USB-serial port at 115200 baud, shows and forces its\n live signals, reads and writes its configuration, writes and verifies its firmware and traces\n every frame on the link.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME miv-sim)
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
    "Simulated MIV heating controller for the OVEX terminal\n Speaks the controller's side of the link on a pseudo-terminal published as a COM port, to try\n the terminal or rehearse a firmware write without hardware.")

include(CPack)
