#!/usr/bin/env bash
# What CI runs (through .ci/run): installs the dependencies, checks the
# formatting, builds everything in Release with warnings as errors and runs the
# whole test suite under a virtual X server (GL and GUI tests need one), then
# builds the tests with AddressSanitizer and UBSan (-O1, assertions on) and
# runs them again. Prints the time of each stage, the ten slowest tests of each
# run and the total at the end. Compiles through ccache when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
stages=()
current=""
started=$SECONDS

report() {
  local status=$?
  echo
  for line in "${stages[@]}"; do echo "  $line"; done
  if [ "$status" -ne 0 ]; then echo "  FAILED in: $current"; fi
  printf '  %-28s %5d s\n' "total:" $((SECONDS - started))
}
trap report EXIT

stage() {
  local begin=$SECONDS
  current=$1
  shift
  echo "=== $current"
  "$@"
  stages+=("$(printf '%-28s %5d s' "$current:" $((SECONDS - begin)))")
}

# Every test runs once: a test that fails fails the stage. One virtual X
# server serves the whole run; -noreset keeps it from resetting whenever its
# last client leaves, which would drop the connections that arrive meanwhile
# (one test program ending while the next one starts).
# After the run, the ten slowest tests (ctest also prints the time per label,
# among them "whole-order" for the tests that take an order through the tray
# steps).
# The command table (label "command-table": one row per dispatcher command on
# the running program, headless, with scripted answers) runs as a stage of its
# own after the rest, so that the summary prints its time (goal: under two
# minutes).
run_tests() {
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  export QT_QPA_PLATFORM=xcb
  local log
  log=$(mktemp)
  local status=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset "$1" -j "$JOBS" -LE command-table |
    tee "$log" || status=$?
  echo
  echo "Ten slowest tests ($1):"
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .*]*[A-Za-z*]* *\([0-9.]*\) sec$/\2 \1/p' "$log" |
    sort -rn | awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
  rm -f "$log"
  if [ "$status" -ne 0 ]; then failure_excerpt "$1"; fi
  return "$status"
}

# What each failed test said of its failure (gtest's failure lines, a
# sanitizer's report line, each leak with the first frame of ours that made
# it, also after a run whose cases all passed, a thrown exception), a few
# lines per test, from the log CTest keeps of the run: what CI shows of a
# failed run is its end.
failure_excerpt() {
  local dir=build
  if [ "$1" = asan ]; then dir=build-asan; fi
  local file="$dir/Testing/Temporary/LastTest.log"
  [ -f "$file" ] || return 0
  echo
  echo "What the failed tests said ($1):"
  awk '
    / Testing: / { name = $3; n = 0; next_too = 0; frame_too = 0; delete kept; next }
    next_too { next_too = 0; if (n < 4) kept[n++] = substr($0, 1, 160); next }
    /Failure$/ { if (n < 4) kept[n++] = substr($0, 1, 160); next_too = 1; next }
    /(Direct|Indirect) leak of/ { if (n < 6) kept[n++] = substr($0, 1, 160); frame_too = 1; next }
    frame_too && / in .* \.\.\/(src|tests)\// {
      frame_too = 0
      if (n < 6) kept[n++] = "  " substr($0, index($0, " in ") + 1, 156)
      next
    }
    /Which is|Value of|Actual:|ERROR: (Address|Leak)Sanitizer|runtime error|SUMMARY:|what\(\)|terminate called|\[  FAILED  \] [^0-9]/ {
      if (n < 6) kept[n++] = substr($0, 1, 160)
      next
    }
    /^Test Failed/ { print "  " name; for (i = 0; i < n; ++i) print "    " kept[i] }
  ' "$file" | head -n 24
}

stage "dependencies" bash scripts/install-deps.sh
stage "format check" bash scripts/format.sh --check
stage "release build (strict)" sh -c "cmake --preset release -DORVENA_STRICT=ON && cmake --build --preset release -j $JOBS"
run_command_table() {
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  export QT_QPA_PLATFORM=xcb
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset "$1" -j "$JOBS" -L command-table
}

stage "release tests" run_tests release
stage "release command table" run_command_table release
stage "asan+ubsan build (strict)" sh -c "cmake --preset asan -DORVENA_STRICT=ON && cmake --build --preset asan -j $JOBS"
stage "asan+ubsan tests" run_tests asan
stage "asan+ubsan command table" run_command_table asan
