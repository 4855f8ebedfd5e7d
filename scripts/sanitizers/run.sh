#!/usr/bin/env bash
# Runs test suites of a sanitizer build with the project's suppressions (docs/architecture.md,
# "Sanitizer runs").
#
#   scripts/sanitizers/run.sh asan|tsan [suite ...]
#
# A suite is a test executable's name (platform_tests, reader_tests, ...); ctest names the
# tests Suite.Test, so they are picked by the executable in their command. Without suites:
# every suite for asan, the suites listed below for tsan. The probe (sanitizer_probe, a race
# and a leak of our own on a GStreamer task thread) always runs and passes only when it is
# reported. Under asan the tests labelled xvfb (OpenGL) run without the leak check.
#
# Fails when a suite selects no test, when a test fails or a sanitizer reports (its exit code
# fails the test). Build folder: build-asan or build-tsan beside this checkout's sources
# (KORVELLE_SANITIZER_BUILD overrides); parallel tests: JOBS (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kind=${1:-}
[ "$kind" = asan ] || [ "$kind" = tsan ] || { echo "usage: $0 asan|tsan [suite ...]" >&2; exit 2; }
shift
build=${KORVELLE_SANITIZER_BUILD:-$root/build-$kind}
jobs=${JOBS:-4}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no build in $build" >&2; exit 2; }
cd "$build"

suites=("$@")
if [ ${#suites[@]} -eq 0 ] && [ "$kind" = tsan ]; then
  suites=(platform_tests common_tests reader_tests skin_tests vaultkeeper_tests
          vaultkeeper_answers_tests vaultkeeper_reader_tests reelfeed_tests renderer_tests
          frame_pacing_tests
          monopane_logic_tests korvelle_app_tests)
fi

# "number executable" for every test.
listing=$(ctest -N -V | awk '/^[0-9]+: Test command: /{ exe = $4; sub(/.*\//, "", exe); print $1 + 0, exe }')
[ -n "$listing" ] || { echo "ctest lists no test in $build" >&2; exit 1; }
selected=()
if [ ${#suites[@]} -eq 0 ]; then
  while read -r n _; do selected+=("$n"); done <<< "$listing"
else
  for suite in "${suites[@]}" sanitizer_probe; do
    found=$(awk -v s="$suite" '$2 == s { print $1 }' <<< "$listing")
    [ -n "$found" ] || { echo "$suite: no test of that name in $build" >&2; exit 1; }
    selected+=($found)
  done
fi
grep -qw sanitizer_probe <<< "$listing" || { echo "no sanitizer_probe in $build" >&2; exit 1; }

# Runs the tests numbered "$@" (none: nothing to do) under ctest on a virtual X display.
run() {
  [ $# -gt 0 ] || return 0
  local numbers
  numbers=$(IFS=,; echo "$*")
  echo "== $kind: $# tests" >&2
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest -I "0,0,0,$numbers" -j "$jobs" --timeout 600 --output-on-failure --no-tests=error
}

status=0
if [ "$kind" = tsan ]; then
  export TSAN_OPTIONS="suppressions=$root/scripts/sanitizers/tsan.supp ignore_interceptors_accesses=1 ${TSAN_OPTIONS:-}"
  run "${selected[@]}" || status=1
else
  gl=" $(ctest -N -L '^xvfb$' | awk '/Test +#/{ sub(/#/, "", $2); sub(/:/, "", $2); print $2 }' | tr '\n' ' ') "
  plain=() drawn=()
  for n in "${selected[@]}"; do
    if [[ "$gl" == *" $n "* ]]; then drawn+=("$n"); else plain+=("$n"); fi
  done
  export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp ${LSAN_OPTIONS:-}"
  # Whole stacks: the libraries have no frame pointers, and lsan.supp names frames below them.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0" run "${plain[@]}" || status=1
  # The GL driver's leaks have no symbols to suppress by (it is unloaded at exit), and the
  # whole stacks would make llvmpipe too slow to finish.
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" run "${drawn[@]}" || status=1
fi
exit $status
