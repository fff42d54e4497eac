#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in store server on 127.0.0.1:5088 and the
# client against it. With --real-server (or ORVANE_STANDIN=0) only the client starts, and the
# address of the shop's store server is typed on the login screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
standin=${ORVANE_STANDIN:-1}
args=()
for arg in "$@"; do
  if [ "$arg" = "--real-server" ]; then standin=0; else args+=("$arg"); fi
done
"$root/scripts/build.sh"
if [ "$standin" = "1" ]; then
  "$root/build/tools/store_server/orvane_store_server" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true' EXIT
fi
"$root/build/orvane_pos" "${args[@]+"${args[@]}"}"
