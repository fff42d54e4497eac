#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless (the `ci` preset).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root"
# Most tests spend their time waiting for the stand-in, a late answer or the client's limit, not
# on a core: one test more than the cores keeps them busy (on 2 cores the suite took 185 s in
# place of 243 s).
ctest --preset ci --parallel "$(($(nproc) + 1))" "$@"
