# What `cmake --install` puts where, and the packages CPack makes of it: a .deb on Linux, an NSIS
# installer on Windows. Included from the top-level CMakeLists.txt after every target exists.
include(GNUInstallDirs)

# Lower case on every system, as Debian and the freedesktop folders expect.
set(KOLVARO_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/kolvaro")
# The Debian revision of our own packaging of this version.
set(KOLVARO_DEBIAN_REVISION 1)

install(TARGETS kolvaro kolvaro-inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES LICENSE THIRD-PARTY-NOTICES.txt DESTINATION ${KOLVARO_DOC_DIR})

if(UNIX AND NOT APPLE)
  set(KOLVARO_DESKTOP_FILE ${CMAKE_BINARY_DIR}/packaging/${KOLVARO_APP_ID}.desktop)
  set(KOLVARO_METAINFO_FILE ${CMAKE_BINARY_DIR}/packaging/${KOLVARO_APP_ID}.metainfo.xml)
  configure_file(packaging/linux/kolvaro.desktop.in ${KOLVARO_DESKTOP_FILE} @ONLY)
  configure_file(packaging/linux/kolvaro.metainfo.xml.in ${KOLVARO_METAINFO_FILE} @ONLY)
  install(FILES ${KOLVARO_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KOLVARO_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 24 32 48 64 128)
    install(FILES assets/hicolor/Kolvaro-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${KOLVARO_APP_ID}.png)
  endforeach()
  install(FILES assets/Kolvaro.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
    RENAME ${KOLVARO_APP_ID}.png)
  # Debian keeps a package's licence summary in doc/<package>/copyright and its history in
  # changelog.Debian.gz; every program has a manual page. Compressed as Debian wants: gzip -9n.
  install(FILES packaging/linux/copyright DESTINATION ${KOLVARO_DOC_DIR})
  execute_process(COMMAND date -u -R -d "${KOLVARO_RELEASE_DATE}"
    OUTPUT_VARIABLE KOLVARO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  find_program(KOLVARO_GZIP gzip REQUIRED)
  set(_kolvaro_compressed "")
  # The update check is described only where the program has one (KOLVARO_UPDATER).
  set(KOLVARO_MAN_UPDATES "")
  if(KOLVARO_UPDATER)
    set(KOLVARO_MAN_UPDATES "\n.SH UPDATES\nIm Menü\n.B Hilfe\nsucht\n.B \"Nach Updates suchen …\"\nnach einer neuen Version;\n.B \"Automatisch nach Updates suchen\"\nlässt das Programm kurz nach jedem Start selbst nachsehen.")
  endif()
  foreach(page kolvaro.1 kolvaro-inspect.1 changelog.Debian)
    configure_file(packaging/linux/${page}.in ${CMAKE_BINARY_DIR}/packaging/${page} @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.gz
      COMMAND ${KOLVARO_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/${page}
      DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}
      COMMENT "gzip ${page}")
    list(APPEND _kolvaro_compressed ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
  endforeach()
  add_custom_target(kolvaro_compressed_docs ALL DEPENDS ${_kolvaro_compressed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/kolvaro.1.gz ${CMAKE_BINARY_DIR}/packaging/kolvaro-inspect.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${KOLVARO_DOC_DIR})
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/KolvaroWindowsResource.cmake)
  target_sources(kolvaro PRIVATE ${KOLVARO_WINDOWS_RESOURCE})
  # Qt's DLLs and plugins (platforms/qwindows.dll among them) beside the program.
  qt_generate_deploy_app_script(TARGET kolvaro OUTPUT_SCRIPT kolvaro_deploy_script
    NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${kolvaro_deploy_script})
  if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    # The other DLLs come with install(TARGETS) through vcpkg's X_VCPKG_APPLOCAL_DEPS_INSTALL
    # (see the windows-msvc preset); their licence texts go with the notices.
    install(DIRECTORY ${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/share/
      DESTINATION ${KOLVARO_DOC_DIR}/licenses
      FILES_MATCHING PATTERN copyright)
  endif()
endif()

# --- packages ---
include(${CMAKE_CURRENT_LIST_DIR}/KolvaroPackageInfo.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KOLVARO_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening a file in its own program goes through xdg-open.
# TIFF attachments are shown through Qt's image format plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-image-formats-plugins")
# The first line, the synopsis, is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kolvaro öffnet XRechnung und andere Rechnungs-XML in der Syntax CII oder UBL
sowie ZUGFeRD- und Factur-X-PDFs und zeigt auf Deutsch, was darin steht:
Übersicht, vollständiger Inhalt mit erklärten Codes, Positionen, PDF-Vorschau
und eingebettete Dateien. Die Datei wird nur gelesen, nie verändert.
.
Dazu kommt kolvaro-inspect, das dieselben Dateien auf der Kommandozeile als
JSON beschreibt.")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/KolvaroNsis.cmake)
  set(CPACK_GENERATOR NSIS)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
