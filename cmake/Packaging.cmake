# Installation layout and the Debian package. The version comes from the
# project() call at the top and nowhere else.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/man/tubalis-batch.1
               ${PROJECT_BINARY_DIR}/man/tubalis-batch.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/tubalis-batch.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/examples/rura.txt
              ${PROJECT_SOURCE_DIR}/examples/raport.csv
              ${PROJECT_SOURCE_DIR}/examples/rura-2022.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TUBALIS_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/data/tubalis.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tubalis.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME tubalis)
set(CPACK_PACKAGE_VENDOR "TUBALIS")
set(CPACK_PACKAGE_CONTACT "TUBALIS <tubalis@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "pipeline metal-loss assessment by ASME B31G (Polish interface)")
set(CPACK_PACKAGE_DESCRIPTION
    "TUBALIS reads the metal-loss findings of one in-line inspection run of a
pipeline (a Windows-1250 text file), takes SMYS and MAOP from the user and
assesses every defect by the ASME B31G method: short or long defect, safe
operating pressure, pressure reduction ratio and maximum allowable length.
One press writes a space-aligned and a tab-separated listing and two charts
as Windows Metafiles next to the data file, and shows the results table and
both charts in one window. The tubalis-batch command does the same for
several files without a window. The user interface is Polish.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies are read off the binaries; the fonts the charts name,
# the X11 platform plugin the window needs, Qt's own texts in Polish (its
# dialogs and buttons) and the libraries the programs
# open themselves (libzip, libxlsxwriter, cairo) are not linked, so listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, qt6-qpa-plugins, qt6-translations-l10n")
foreach(package IN ITEMS "${LIBZIP_PACKAGE}" "${XLSXWRITER_PACKAGE}"
                         "${CAIRO_PACKAGE}")
  if(package)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${package}")
  endif()
endforeach()
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
