# The installed package's own version answer; it is architecture-free.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake OPTIONAL
  RESULT_VARIABLE _hud_json_version_file)
if(NOT _hud_json_version_file)
  set(PACKAGE_VERSION 0)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
endif()
