# Installation and the Debian package. Included at the end of the top CMakeLists,
# after every target is known.
#
#   bin/rukojava                              the editor
#   libexec/rukojava/rukojava-console         the console that runs jav.bat
#   share/rukojava/appletviewer/              the bundled viewer (jar + launcher) and
#                                             our Applet API (applet-api.jar)
#   share/rukojava/compileservice/            the warm compiler (rukocompile.jar)
#   share/rukojava/st.dat                     the delivered settings
#   share/applications, share/metainfo, share/icons/hicolor
include(GNUInstallDirs)

set(RUKO_APP_ID org.rukojava.RukoJava)
set(RUKO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/rukojava)

install(TARGETS rukojava RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TARGET rukojava-console)
  install(TARGETS rukojava-console RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/rukojava)
endif()

# The viewer's launcher finds its jars beside itself, so they go to one folder,
# where the editor looks for applet-api.jar too.
if(TARGET rukoviewer)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/appletviewer
          DESTINATION ${RUKO_DATA_DIR}/appletviewer)
  install(FILES ${CMAKE_BINARY_DIR}/rukoviewer.jar
          DESTINATION ${RUKO_DATA_DIR}/appletviewer)
endif()
if(TARGET appletapi)
  install(FILES ${CMAKE_BINARY_DIR}/applet-api.jar
          DESTINATION ${RUKO_DATA_DIR}/appletviewer)
endif()

# The warm compiler, found by the editor in share/rukojava/compileservice.
if(TARGET rukocompile)
  install(FILES ${CMAKE_BINARY_DIR}/rukocompile.jar
          DESTINATION ${RUKO_DATA_DIR}/compileservice)
endif()

install(FILES resources/settings/st.dat DESTINATION ${RUKO_DATA_DIR})

install(FILES resources/desktop/${RUKO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(resources/desktop/${RUKO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${RUKO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${RUKO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 32 48 64 128 256)
  install(FILES resources/desktop/icons/rukojava-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME rukojava.png)
endforeach()
install(FILES resources/art/rukojava.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# make package: a .deb for Debian 12 and its descendants.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rukojava)
set(CPACK_PACKAGE_VENDOR "The Ruko Java developers")
set(CPACK_PACKAGE_CONTACT "The Ruko Java developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Java applet editor with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "A small editor for one Java applet source file at a time: a text box that\n"
    "indents by itself, a palette of code fragments, and Compile and Run through\n"
    "the JDK's javac and an applet viewer (one for JDK 11 and later is included).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries come from dpkg-shlibdeps (dpkg-dev) with the versions the build
# needs; without it, the Qt libraries are named here. What the program loads at run
# time besides (the fonts, Qt's Japanese translations) is named in any case.
set(RUKO_RUNTIME_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
find_program(RUKO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RUKO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${RUKO_RUNTIME_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6network6 (>= 6.4), ${RUKO_RUNTIME_DEPENDS}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-jdk")
include(CPack)
