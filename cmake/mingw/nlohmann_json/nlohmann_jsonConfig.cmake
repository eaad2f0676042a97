# nlohmann/json for the MinGW cross build. The library is header-only, but
# Debian's package config points at /usr/include, which would put the build
# machine's C library headers in front of MinGW's. This exposes a folder
# that holds the nlohmann headers and nothing else.
find_path(HUD_NLOHMANN_INCLUDE nlohmann/json.hpp
  PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT HUD_NLOHMANN_INCLUDE)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE "nlohmann/json.hpp not found (install nlohmann-json3-dev)")
  return()
endif()

set(_hud_json_dir ${CMAKE_BINARY_DIR}/mingw-include)
if(NOT EXISTS ${_hud_json_dir}/nlohmann)
  file(MAKE_DIRECTORY ${_hud_json_dir})
  file(CREATE_LINK ${HUD_NLOHMANN_INCLUDE}/nlohmann ${_hud_json_dir}/nlohmann SYMBOLIC)
endif()

if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_hud_json_dir}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_hud_json_dir})
endif()
