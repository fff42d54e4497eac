#!/usr/bin/env bash
# Runs the picture normaliser benchmark beside ImageMagick. ImageMagick is needed by this
# benchmark only, so it is installed here and not by scripts/install-deps.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "ok installed"; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi
cmake --build "$root/build" --target bench_picture_normaliser >/dev/null
# ImageMagick 6 installs convert under /usr/bin; the real program, whatever else is on PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || convert="$(command -v magick || command -v convert)"
uptime
"$root/build/bench/bench_picture_normaliser" "$convert"
