# The Debian package, built by CPack (scripts/package configures the build for it): both
# programs, the desktop entry, icon, MIME type and AppStream metadata, the manual pages, bash
# completion and the system component. With PELLIX_DEB_LAYOUT the install follows Debian's
# layout: manual pages compressed, changelog and copyright in the documentation folder, and the
# udev rule where the system's udev reads packaged rules, so that no pkexec step is needed.
option(PELLIX_DEB_LAYOUT "Install in the layout of the Debian package" OFF)

if(PELLIX_DEB_LAYOUT)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(PELLIX_DEB_DOC ${CMAKE_INSTALL_DATADIR}/doc/pellix-updater)
    set(compressed "")
    foreach(source docs/man/pellixctl.1 docs/man/pellix-updater.1 data/debian/changelog)
        get_filename_component(name ${source} NAME)
        set(output ${CMAKE_BINARY_DIR}/deb/${name}.gz)
        # -n: no name or time stamp inside, so the package builds byte for byte the same.
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/deb
            COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
        list(APPEND compressed ${output})
    endforeach()
    add_custom_target(deb_compressed ALL DEPENDS ${compressed})
    install(FILES ${CMAKE_BINARY_DIR}/deb/pellixctl.1.gz ${CMAKE_BINARY_DIR}/deb/pellix-updater.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_BINARY_DIR}/deb/changelog.gz ${PROJECT_SOURCE_DIR}/data/debian/copyright
            DESTINATION ${PELLIX_DEB_DOC})
    install(FILES ${PROJECT_SOURCE_DIR}/updater/varno-component/60-varno-scsi.rules
            DESTINATION lib/udev/rules.d)
    install(FILES ${PROJECT_SOURCE_DIR}/updater/varno-component/varno-sg.conf
            DESTINATION lib/modules-load.d)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellix-updater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Varno)
set(CPACK_PACKAGE_CONTACT "Pellix updater team <pellix-updater@varno.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for Pellix network disks")
# CPack puts the summary on the first line; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A Pellix disk is a small network-attached storage disk that its owner plugs
into a computer by USB to update its firmware or reset its settings.
.
This package holds the window, pellix-updater, which lists the attached
Pellix disks, updates their firmware from an update package and resets their
settings, and the command-line tool pellixctl, which does the same from a
terminal or a script and builds and inspects update packages. A udev rule
gives the user at the seat access to the disks' SCSI generic nodes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-wayland: the window's platform plugin on a Wayland desktop; without it the window would
# need XWayland and could not start at all on a session without X. dpkg-shlibdeps adds the
# libraries' own packages to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
# What a Debian package does for a udev rule and a modules-load.d entry: apply them at
# installation, and take the window helper's copies in /etc away on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
