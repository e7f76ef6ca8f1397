#!/usr/bin/env bash
# Times the outliner's analysis (blocks and control flow, instruction ids,
# suffix and LCP arrays, candidate choice) on a generated code section and
# prints one row per phase.
#   bench/zeppa-analysis.sh [megabytes] [seed]     (default: 2 MB, seed 1)
# Builds the release configuration in build-bench/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j3 --target zeppa_bench >/dev/null
"$dir/tests/bin/zeppa_bench" "${1:-2}" "${2:-1}"
