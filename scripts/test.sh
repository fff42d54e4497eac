#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Most tests spend their time waiting for the stand-in, a late answer or the client's limit, not
# on a core: one test more than the cores keeps them busy (on 2 cores the suite took 185 s in
# place of 243 s).
ctest --test-dir "$root/build" --output-on-failure --parallel "$(($(nproc) + 1))" "$@"
