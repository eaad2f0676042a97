# `cmake --install` and `cpack -G DEB`: hud in bin/, the module and
# hud-console in lib/kelvra-hud/ (where hud looks for them, see
# standin/core/module_library.cpp), the examples and documents in share/,
# the manual pages in share/man/.
install(TARGETS hud RUNTIME DESTINATION bin)
install(TARGETS kelvra_hud LIBRARY DESTINATION ${HUD_INSTALL_MODULE_DIR})
# hud's OpenImageIO part, loaded from beside the module on first use.
install(TARGETS kelvra_hud_images LIBRARY DESTINATION ${HUD_INSTALL_MODULE_DIR})
# hud's libav part, loaded from beside the module when a command asks for video.
install(TARGETS kelvra_hud_video LIBRARY DESTINATION ${HUD_INSTALL_MODULE_DIR})
install(TARGETS hud_console RUNTIME DESTINATION ${HUD_INSTALL_MODULE_DIR})
install(DIRECTORY examples/ DESTINATION share/kelvra-hud/examples USE_SOURCE_PERMISSIONS)
install(FILES README.md docs/design.md DESTINATION share/doc/kelvra-hud)
install(DIRECTORY docs/pictures DESTINATION share/doc/kelvra-hud)

set(CPACK_PACKAGE_NAME kelvra-hud)
set(CPACK_PACKAGE_VENDOR "Kelvra")
set(CPACK_PACKAGE_CONTACT "Kelvra HUD maintainers <hud@kelvra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "head-up-display image filter for a 3D renderer, with its stand-in host hud")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelvra HUD paints a configurable head-up display over rendered frames. This package holds\n\
the module, hud (renders frames through the module, edits and explains designs), hud-console,\n\
example designs and scenes, the design reference and the manual pages.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries the programs link (OpenImageIO, the C++ runtime, ...)
# become the package's Depends through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Video in and out runs in-process through libav (a Depends); telemetry's
# --sync creation-time runs ffprobe, and telemetry other than CSV, GPX and
# SRT (FIT, TCX, ...) runs gpsbabel.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, gpsbabel")
include(CPack)
