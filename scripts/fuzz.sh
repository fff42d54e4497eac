#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) into build-fuzz/ and
# runs one: scripts/fuzz.sh TARGET [seconds]. TARGET is a file name of fuzz/ without .cpp
# (json_records, problem, stock_events, numbers_and_times, ocr_output, name_suggestion,
# http_request, http_answer); 60 seconds unless told. New inputs collect in build-fuzz/corpus/TARGET, findings
# in build-fuzz/findings/TARGET; a finding belongs in fuzz/corpus/TARGET once it is mended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh TARGET [seconds]}"
seconds="${2:-60}"
[ -f "$root/fuzz/$target.cpp" ] || { echo "no fuzz target fuzz/$target.cpp"; exit 1; }

"$root/scripts/install-deps.sh" --fuzz
build="$root/build-fuzz"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target "fuzz_$target" --parallel "${ORVANE_FUZZ_JOBS:-$(nproc)}"

mkdir -p "$build/corpus/$target" "$build/findings/$target"
# Qt looks for no display or plugins here; the address checks stop at the first finding.
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
# Inputs of up to 1 MiB, not libFuzzer's 4 KiB: a document nested deep enough to end a reader
# takes some hundred kilobytes.
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=1048576 \
  -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
  "$build/corpus/$target" "$root/fuzz/corpus/$target"
