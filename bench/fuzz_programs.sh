#!/usr/bin/env bash
# Whole-program fuzzing: every program of the back half on mutated copies of
# real inputs the tool chain made, under the sanitizer build, each case in
# its own directory, in private mount and PID namespaces with a private /tmp
# and as the user nobody.  Prints one line per program as it finishes and a
# table of crashes, hangs, outputs and temporaries left, statuses and inputs
# destroyed; keeps each finding with a script that runs it again.  The
# counts so far are in <work>/progress; SIGINT or SIGTERM stops a campaign
# with the table of the cases that ended.
#   bench/fuzz_programs.sh [cases] [program...]     (default: 3000 cases, every program)
# Needs root (namespaces, the user switch).  FUZZ_BUILD names the sanitizer
# build folder (default build-san, configured and built here when missing),
# FUZZ_JOBS the cases run at once (at most 4), FUZZ_SEED the random seed,
# FUZZ_WORK the folder of the seeds, cases and findings (default
# <build>/fuzz-programs; two campaigns at once need two).
set -euo pipefail
cd "$(dirname "$0")/.."
cases=${1:-3000}
shift || true
build=${FUZZ_BUILD:-build-san}
if [ ! -x "$build/zv8/v2.29/kor/bin/askor18" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON \
    "-DZV_SANITIZE=address;undefined" >/dev/null
fi
cmake --build "$build" -j4 >/dev/null
exec python3 bench/fuzz_programs.py --build "$build" --work "${FUZZ_WORK:-$build/fuzz-programs}" \
  --cases "$cases" --jobs "${FUZZ_JOBS:-4}" --seed "${FUZZ_SEED:-1}" "$@"
