#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless (the `ci` preset).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root"
# Most tests spend their time waiting for the stand-in, a late answer or the client's limit, not
# on a core: two tests a core keep them busy (on 2 cores the suite took 141 s, in place of 176 s
# with one test more than the cores and 243 s with one a core).
ctest --preset ci --parallel "$(($(nproc) * 2))" "$@"
