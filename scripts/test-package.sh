#!/usr/bin/env bash
# The Debian package: built by cpack from a build tree, installed with
# apt-get (which installs its declared dependencies), run from another
# folder as a user would, then removed. Needs root for apt-get; skipped
# otherwise. Installs and removes kelvra-hud and nothing else of its own.
#
# Usage: scripts/test-package.sh [BUILD]   (default build/ci, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: skipped (installing a package needs root)" >&2
  exit 0
fi
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 kelvra-hud >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/package/kelvra-hud_*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
case $depends in *libopenimageio*) ;; *) fail "Depends lacks the image library: $depends" ;; esac
case $depends in *libavcodec*) ;; *) fail "Depends lacks libav: $depends" ;; esac
dpkg-deb --contents "$deb" >"$work/contents"
grep -q '\./usr/bin/hud$' "$work/contents" || fail "no /usr/bin/hud in the package"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
installed=1
mkdir "$work/elsewhere"
cd "$work/elsewhere"
[ "$(command -v hud)" = /usr/bin/hud ] || fail "hud is not on the PATH"
hud --version | grep -q '^module: /usr/lib/kelvra-hud/kelvra_hud.so$' || fail "hud does not load the installed module"
hud render --quiet --design /usr/share/kelvra-hud/examples/designs/radar.hud \
  --scene /usr/share/kelvra-hud/examples/demo-scene.json --frames 0-2 --out f_%04d.png
[ -s f_0000.png ] && [ -s f_0002.png ] || fail "hud render wrote no frames"
hud render --demo --quiet --frames 0-1 && [ -s hud-demo/frame_0001.png ] || fail "the demo did not render"
# A TIFF goes through the image library's part, loaded from lib/kelvra-hud/.
hud render --demo --quiet --frames 0 --size 32x32 --out still.tif &&
  hud render --demo --quiet --frames 0 --in still.tif --out from-tiff.png && [ -s from-tiff.png ] ||
  fail "the image library's part did not load"
# A video goes through the video part, loaded from lib/kelvra-hud/ too.
hud render --demo --quiet --frames 0-2 --size 32x32 --out clip.mp4 &&
  hud render --demo --quiet --in clip.mp4 --out from-video_%d.png && [ -s from-video_2.png ] ||
  fail "the video part did not load"
/usr/lib/kelvra-hud/hud-console --new --save saved && [ -s saved-0.hud ] || fail "hud-console did not run"
MANWIDTH=80 man hud-render >man.txt && grep -q 'sequence-start' man.txt || fail "man hud-render shows nothing"
[ -s /usr/share/doc/kelvra-hud/design.md ] || fail "no design reference"
cd /

apt-get remove -y -qq -o DPkg::Lock::Timeout=300 kelvra-hud >/dev/null
[ ! -e /usr/bin/hud ] && [ ! -e /usr/lib/kelvra-hud/kelvra_hud.so ] &&
  [ ! -e /usr/lib/kelvra-hud/kelvra_hud_video.so ] || fail "files left after removal"
dpkg --purge kelvra-hud >/dev/null # what dpkg still remembers of it
installed=0
echo "package test: $(basename "$deb") installed, ran and removed" >&2
