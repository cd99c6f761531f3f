# The Windows resource of kolvaro.exe (icon and version), configured from project(); the mingw
# cross build compiles the same file, so that it is checked in CI.
enable_language(RC)
set(KOLVARO_ICON_FILE "${CMAKE_CURRENT_LIST_DIR}/../assets/Kolvaro.ico")
set(KOLVARO_WINDOWS_RESOURCE ${CMAKE_BINARY_DIR}/packaging/kolvaro.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/kolvaro.rc.in ${KOLVARO_WINDOWS_RESOURCE} @ONLY)
