# The installed game and its Debian package:
#   bin/gorvane
#   share/gorvane/content/...            the packed assets (found from bin/)
#   share/gorvane/content/navigation/    the levels' navigation meshes, made by the build
#   share/gorvane/fonts/DejaVuSans.ttf   a link to the system's DejaVu Sans
#   share/applications/gorvane.desktop   the desktop entry
#   share/icons/hicolor/NxN/apps/gorvane.png   the icon, drawn by the program
# `cmake --install build/release --prefix DIR` installs it; `cpack` in the
# build folder makes gorvane_VERSION_ARCH.deb.
include(GNUInstallDirs)

# The icon at the usual sizes, drawn by the build.
add_executable(gorvane_icon ${CMAKE_SOURCE_DIR}/src/content/icon/write_icons.cpp)
target_link_libraries(gorvane_icon PRIVATE gorvane_options game_content)
set(GORVANE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${GORVANE_ICON_DIR}/256x256/apps/gorvane.png
  COMMAND gorvane_icon ${GORVANE_ICON_DIR}
  DEPENDS gorvane_icon
  COMMENT "Drawing the game's icon")
add_custom_target(gorvane_icons ALL DEPENDS ${GORVANE_ICON_DIR}/256x256/apps/gorvane.png)

install(TARGETS gorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gorvane/content)
install(DIRECTORY ${GORVANE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
if(GORVANE_NAVIGATION_DIR)
  install(DIRECTORY ${GORVANE_NAVIGATION_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gorvane/content/navigation
          FILES_MATCHING PATTERN "*.navmesh")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/gorvane.desktop.in ${CMAKE_BINARY_DIR}/gorvane.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/gorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The font stays the system's (the package depends on fonts-dejavu-core); the
# game looks in its own fonts folder first.
set(GORVANE_SYSTEM_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
install(CODE "
  set(fonts \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/gorvane/fonts\")
  file(MAKE_DIRECTORY \"\${fonts}\")
  file(CREATE_LINK ${GORVANE_SYSTEM_FONT} \"\${fonts}/DejaVuSans.ttf\" SYMBOLIC)
  message(STATUS \"Installing: \${fonts}/DejaVuSans.ttf -> ${GORVANE_SYSTEM_FONT}\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gorvane)
set(CPACK_PACKAGE_VENDOR "The Gorvane developers")
set(CPACK_PACKAGE_CONTACT "The Gorvane developers <gorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "First-person game of hunting a creature through maze levels")
set(CPACK_PACKAGE_DESCRIPTION "Walk, sprint, crouch and climb through three maze levels, pick up guns,
ammunition and medical kits, and hunt the Gorvane, a tall creature that
rests, patrols, flees and hunts you down. Menus in English, Spanish, Russian
and Portuguese; keyboard and mouse, gamepads and touch.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from dpkg-shlibdeps; what it cannot see (the
# font, loaded as a file; the GL driver, loaded by SDL at run time) is listed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libgl1-mesa-dri")
include(CPack)
