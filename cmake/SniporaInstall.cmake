# Installation like any desktop application, and the Debian package built from it.
include(GNUInstallDirs)
# Installing and packaging take what the build made; they do not rebuild the tree first (the
# package test runs beside other tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

install(TARGETS snipora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/desktop/org.snipora.Snipora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/desktop/org.snipora.Snipora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES res/icons/snipora-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME snipora.png)
endforeach()
install(FILES res/icons/snipora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian wants every package's copyright statement, uncompressed, beside its documentation.
install(FILES res/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/snipora)

# Man pages are installed compressed, as Debian ships them.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/snipora.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9n -c ${CMAKE_SOURCE_DIR}/res/desktop/snipora.1 > ${CMAKE_BINARY_DIR}/snipora.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/res/desktop/snipora.1)
add_custom_target(snipora_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/snipora.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/snipora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME snipora)
set(CPACK_PACKAGE_VENDOR "The Snipora developers")
set(CPACK_PACKAGE_CONTACT "The Snipora developers <snipora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshot and annotation tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Snipora waits in the background with a tray icon, a launcher and global hotkeys. A capture\n\
freezes the desktop; a region is selected, annotated and then copied, saved, pinned on the\n\
desktop or sent to text recognition. A command line hands captures to the running instance.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the binary links; Qt's xcb platform plugin and JPEG image
# plugin, loaded at run time, are part of libqt5gui5, which it finds too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Recognition runs in process with the default languages (Simplified Chinese and English): without
# their data an installed copy could not recognise anything.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, tesseract-ocr-chi-sim")
# SVG pictures pinned or pasted are read by Qt's SVG image plugin, which comes with libqt5svg5.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, qttranslations5-l10n, libqt5svg5")
include(CPack)
