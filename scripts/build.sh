#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ as the CI does (the `ci`
# preset of CMakePresets.json: every warning is an error).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --parallel "$(nproc)"
