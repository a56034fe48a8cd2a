# The Debian package (cpack -G DEB, or scripts/package.sh): the program in /usr/bin, its
# read-only files in /usr/share/vorsel-quibex (where an installed program looks for them, see
# runtime_layout), the desktop entry, the icon in the hicolor theme and the headless user service.
set(quibex_doc share/doc/vorsel-quibex)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/vorsel-quibex.desktop
        DESTINATION share/applications)
# The headless client as a systemd user service (systemctl --user enable --now ...).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/vorsel-quibex-headless.service
        DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/src/icon_idle.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME vorsel-quibex.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon_idle.png
        DESTINATION share/icons/hicolor/64x64/apps RENAME vorsel-quibex.png)
# The tray's pictures by name, each with a one-colour "-symbolic" twin that panels drawing their
# icons in one colour ask the theme for (the names of src/ui/tray_status.cpp).
foreach(picture idle:idle uploading:uploading install:attention waiting:waiting
                signed_out:signed-out)
    string(REPLACE ":" ";" names ${picture})
    list(GET names 0 file)
    list(GET names 1 state)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/src/icon_${file}.svg
            DESTINATION share/icons/hicolor/scalable/status RENAME vorsel-quibex-${state}.svg)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/src/icon_${file}_symbolic.svg
            DESTINATION share/icons/hicolor/scalable/status
            RENAME vorsel-quibex-${state}-symbolic.svg)
endforeach()

# Debian wants the changelog and the manual page compressed and reproducible (no name or time in the gzip header).
set(quibex_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/linux/changelog
                OUTPUT_FILE ${quibex_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${quibex_changelog}
        DESTINATION ${quibex_doc})
set(quibex_manual ${CMAKE_BINARY_DIR}/packaging/vorsel-quibex.1.gz)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/linux/vorsel-quibex.1
                OUTPUT_FILE ${quibex_manual})
install(FILES ${quibex_manual} DESTINATION share/man/man1)

# The web sign-in window's module comes as a package of its own, with its own documentation:
# it alone depends on Qt WebEngine, which the program only recommends.
if(TARGET quibex-web-window)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${quibex_changelog}
            DESTINATION share/doc/vorsel-quibex-web-signin COMPONENT web)
    set(CPACK_COMPONENTS_ALL app web)
else()
    set(CPACK_COMPONENTS_ALL app)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_APP_PACKAGE_NAME vorsel-quibex)
set(CPACK_DEBIAN_APP_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS vorsel-quibex-web-signin)
set(CPACK_DEBIAN_WEB_PACKAGE_NAME vorsel-quibex-web-signin)
set(CPACK_DEBIAN_WEB_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_WEB_PACKAGE_DEPENDS "vorsel-quibex (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_WEB_DESCRIPTION
    "web sign-in window for Vorsel Quibex\n"
    "The sign-in and sign-out windows of Vorsel Quibex as a web page (Qt WebEngine).\n"
    "Without this package the program shows its classic windows instead.")
string(REPLACE ";" "" CPACK_DEBIAN_WEB_DESCRIPTION "${CPACK_DEBIAN_WEB_DESCRIPTION}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorsel-quibex)
set(CPACK_PACKAGE_VENDOR "Vorsel Quibex developers")
set(CPACK_PACKAGE_CONTACT "Vorsel Quibex developers <maintainers@vorsel.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from the binaries themselves (dpkg-shlibdeps), nothing listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "drop-folder upload client\n"
    "Vorsel Quibex carries documents from local category folders to an upload\n"
    "service over HTTPS: it waits until a file is complete, uploads it in\n"
    "batches, keeps a backup of what was delivered and retries what failed.\n"
    "It runs in the notification area and starts with the desktop session.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_APP_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
