# Installing and packaging: `cmake --install build` puts the intro, the capture, the music, a
# desktop entry, the icon and the man pages in their standard places; `cpack` in the build
# folder makes a Debian package of the same.
include(GNUInstallDirs)

# The icon as desktops take it, drawn from the intro's own icon resource.
add_executable(icon_png tools/icon_png.cpp)
target_link_libraries(icon_png PRIVATE brevantic_media brevantic_platform_internals)
set(BREVANTIC_ICON_PNG ${PROJECT_BINARY_DIR}/brevantic-intro.png)
add_custom_command(
  OUTPUT ${BREVANTIC_ICON_PNG}
  COMMAND icon_png ${PROJECT_SOURCE_DIR}/resources/main_icon.ico ${BREVANTIC_ICON_PNG}
  DEPENDS icon_png ${PROJECT_SOURCE_DIR}/resources/main_icon.ico
  COMMENT "Drawing the desktop icon"
  VERBATIM)

# Man pages are installed compressed, as Debian keeps them; -n leaves the time out of the file.
# @PROJECT_VERSION@ in a page becomes the project's version, and each "@default NAME@" the
# default of the setting NAME as the program's own table says it (tools/man_page.cpp).
add_executable(man_page tools/man_page.cpp)
target_link_libraries(man_page PRIVATE brevantic_desktop_code brevantic_capture_code)
find_program(GZIP gzip REQUIRED)
set(BREVANTIC_MAN_PAGES)
foreach(entry "brevantic-intro.6;intro" "brevantic-capture.1;capture")
  list(GET entry 0 page)
  list(GET entry 1 program)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.in @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND man_page ${program} ${PROJECT_BINARY_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND ${GZIP} -9nc ${PROJECT_BINARY_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS man_page ${PROJECT_BINARY_DIR}/man/${page}.in
    VERBATIM)
  list(APPEND BREVANTIC_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(install_files ALL DEPENDS ${BREVANTIC_ICON_PNG} ${BREVANTIC_MAN_PAGES})

# The installed programs find the music from their own place, so any prefix works as the package's.
file(RELATIVE_PATH BREVANTIC_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/brevantic-intro)
target_compile_definitions(brevantic_program PRIVATE BREVANTIC_DATA_FROM_BIN="${BREVANTIC_DATA_FROM_BIN}")

install(TARGETS brevantic-intro brevantic-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES kavrin.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/brevantic-intro)
install(FILES ${BREVANTIC_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${PROJECT_BINARY_DIR}/man/brevantic-intro.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/man/brevantic-capture.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence, where Debian keeps a package's copyright and licence: the file names the holders
# and the terms, which is what that file must say.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brevantic-intro RENAME copyright)
# The desktop entry names the installed program, so it is written at install time, when the
# prefix is known (cmake --install --prefix, or the package's /usr).
install(
  CODE "
  set(BREVANTIC_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/brevantic-intro.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/brevantic-intro.desktop.in\" \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
")

# The screensaver's hack: the intro itself where XScreenSaver (and xsecurelock) look for hacks,
# as a link to the installed program, its settings where XScreenSaver's settings read them, and
# a desktop entry where MATE's and Xfce's screensavers find theirs.
set(BREVANTIC_HACKDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH BREVANTIC_BIN_FROM_HACKDIR ${CMAKE_INSTALL_PREFIX}/${BREVANTIC_HACKDIR}
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brevantic-intro)
install(FILES packaging/brevantic-intro.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(
  CODE "
  set(BREVANTIC_HACKDIR \"\${CMAKE_INSTALL_PREFIX}/${BREVANTIC_HACKDIR}\")
  set(hack \"\$ENV{DESTDIR}\${BREVANTIC_HACKDIR}/brevantic-intro\")
  message(STATUS \"Installing: \${hack}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${BREVANTIC_HACKDIR}\")
  file(CREATE_LINK \"${BREVANTIC_BIN_FROM_HACKDIR}\" \"\${hack}\" SYMBOLIC)
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/screensavers/brevantic-intro.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/brevantic-intro-screensaver.desktop.in\" \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${hack}\" \"\${entry}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevantic-intro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brevantic Intro developers <intro@brevantic.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen audiovisual intro with XM music")
# CPack indents each line; an empty line becomes the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The screen fades up, a background slides in, a logo is assembled from flying
pixel lines and a name is revealed row by row; then two sine-wave text
scrollers run over a roaming background to looping XM music. Space shows a
frame-rate meter; Escape or a click ends it. It is also a screensaver's hack,
for XScreenSaver and the screensavers of MATE and Xfce.

brevantic-capture records the intro frame by frame, with its music, as PNG
pictures, a WAV file and, through ffmpeg, a video.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages, read off the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
