#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet and
# idempotent (nothing is fetched when everything is present).
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenimageio-dev libisal-dev libcli11-dev nlohmann-json3-dev
  locales
  libtbb-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  ffmpeg openimageio-tools
  parallel hyperfine
  clang libclang-rt-14-dev
  libboost-dev libcpp-httplib-dev chromium xdg-utils
  pandoc man-db dpkg-dev jq
  libpugixml-dev libtomlplusplus-dev libmuparser-dev libgeographiclib-dev gpsbabel
)

# node and npm run the studio's browser tests; Debian's, unless the machine
# has some already.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
