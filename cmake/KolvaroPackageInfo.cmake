# What every package says about itself, for the .deb and the Windows installer alike (and for the
# installer test in tests/windows/installer). Needs project() with VERSION and DESCRIPTION.
set(CPACK_PACKAGE_NAME kolvaro)
set(CPACK_PACKAGE_VENDOR "Kolvaro")
set(CPACK_PACKAGE_CONTACT "Kolvaro <support@kolvaro.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kolvaro")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
