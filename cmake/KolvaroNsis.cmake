# The NSIS installer for Windows: our own template (packaging/windows/NSIS.template.in), per user
# or for all users, the file types offered, and the switch the updater starts it with.
get_filename_component(_kolvaro_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
list(PREPEND CMAKE_MODULE_PATH ${_kolvaro_root}/packaging/windows)

# The updater starts a downloaded installer with exactly this switch (src/updater/launch.cpp).
set(CPACK_KOLVARO_UPDATE_SWITCH "${KOLVARO_INSTALLER_UPDATE_SWITCH}")
set(CPACK_KOLVARO_ICON "${_kolvaro_root}/assets/Kolvaro.ico")
set(CPACK_NSIS_PACKAGE_NAME "Kolvaro")
set(CPACK_NSIS_DISPLAY_NAME "Kolvaro")
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# One entry under "Apps & Features" that every version replaces.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Kolvaro")
# The updater refuses anything but ".exe"; this is the name to publish in the manifest.
set(CPACK_PACKAGE_FILE_NAME "Kolvaro-${PROJECT_VERSION}-Setup")
