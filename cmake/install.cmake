# What an installed tree holds beside the programs, which their own folders install
# (bin/pellix-updater, bin/pellixctl, share/pellix-updater/varno-component/): the window's
# desktop entry and icon, and a manual page for each program.

install(FILES ${PROJECT_SOURCE_DIR}/data/pellix-updater.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/pellix-updater.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/pellixctl.1 ${PROJECT_SOURCE_DIR}/docs/man/pellix-updater.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The window's driver check looks for its system component at ../share/pellix-updater/ beside
# its own executable; other layouts install a window that cannot offer the component.
file(RELATIVE_PATH PELLIX_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
if(NOT PELLIX_BIN_TO_DATA STREQUAL "../share")
    message(WARNING "CMAKE_INSTALL_BINDIR (${CMAKE_INSTALL_BINDIR}) and CMAKE_INSTALL_DATADIR "
                    "(${CMAKE_INSTALL_DATADIR}) are not bin/ and share/ side by side: the installed "
                    "pellix-updater will not find its system component")
endif()
