# What an installed tree holds beside the programs, which their own folders install
# (bin/pellix-updater, bin/pellixctl, libexec/pellix-updater/varno-component/): the window's
# desktop entry and icon, and a manual page for each program.

# Named by the application's ID, as its AppStream metadata is, so that software centres match them.
install(FILES ${PROJECT_SOURCE_DIR}/data/com.varno.pellixupdater.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The package's MIME type: update-mime-database (a trigger of shared-mime-info) reads it from here.
install(FILES ${PROJECT_SOURCE_DIR}/data/pellix-updater-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME pellix-updater.xml)
install(FILES ${PROJECT_SOURCE_DIR}/data/pellix-updater.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# AppStream metadata: software centres list the window by it.
install(FILES ${PROJECT_SOURCE_DIR}/data/com.varno.pellixupdater.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The Debian layout installs them compressed (cmake/package.cmake).
if(NOT PELLIX_DEB_LAYOUT)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/pellixctl.1 ${PROJECT_SOURCE_DIR}/docs/man/pellix-updater.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The window's driver check looks for its system component at ../PELLIX_COMPONENT_DIR beside
# its own executable; other layouts install a window that cannot offer the component.
file(RELATIVE_PATH PELLIX_BIN_TO_COMPONENT ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${PELLIX_COMPONENT_DIR})
if(NOT PELLIX_BIN_TO_COMPONENT STREQUAL "../${PELLIX_COMPONENT_DIR}")
    message(WARNING "CMAKE_INSTALL_BINDIR (${CMAKE_INSTALL_BINDIR}) is not one folder below the "
                    "prefix beside PELLIX_COMPONENT_DIR (${PELLIX_COMPONENT_DIR}): the installed "
                    "pellix-updater will not find its system component")
endif()

# bash-completion loads a command's completion on demand from this folder, by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/data/pellixctl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pellixctl)
# zsh and fish take their vendors' completions from these folders (Debian's zsh and fish both look
# there), zsh by the function's name, fish by the command's.
install(FILES ${PROJECT_SOURCE_DIR}/data/pellixctl.zsh-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _pellixctl)
install(FILES ${PROJECT_SOURCE_DIR}/data/pellixctl.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
