# Cross build for the renderer's 32-bit Windows build, with Debian's
# MinGW-w64 i686 compiler (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HUD_MINGW_PREFIX i686-w64-mingw32)
# The posix thread flavour, named explicitly so that the build does not
# depend on which flavour the system's alternatives point at.
set(CMAKE_CXX_COMPILER ${HUD_MINGW_PREFIX}-g++-posix)
set(CMAKE_C_COMPILER ${HUD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${HUD_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${HUD_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${HUD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The x87 unit keeps 80-bit intermediates, so a truncated double could land
# on the other side of an integer than it does in the 64-bit build. SSE2
# computes IEEE doubles. Every CPU the renderer runs on has SSE2.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")

# Header-only nlohmann/json for the stand-in host, without the build
# machine's /usr/include (cmake/mingw/nlohmann_json).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw/nlohmann_json CACHE PATH "")
