#!/usr/bin/env bash
# Builds the test programs of the order I/O and autosave (document), the tray
# wizard's steps (tray) and the OpenMP-heavy libraries (core, mesh, volume,
# pointcloud) with ThreadSanitizer (the `tsan` preset: LLVM's OpenMP runtime
# with its Archer tool, see the README) and runs them. Not part of
# scripts/test.sh: it would take the CI run past its budget. The walks of
# whole orders (label whole-order, minutes each in Release) are left to the
# other runs: under the sanitizer each would take the better part of an hour,
# and the tray steps they chain run in the step tests here. Any report fails
# the test that shows it. JOBS sets the parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
SUITES="core document tray mesh volume pointcloud"

bash scripts/install-deps.sh
targets=()
for s in $SUITES; do targets+=("${s}_tests"); done
cmake --preset tsan -DORVENA_STRICT=ON
cmake --build --preset tsan -j "$JOBS" --target "${targets[@]}"
labels=$(echo "$SUITES" | tr ' ' '|')
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset tsan -j "$JOBS" -L "^(${labels})\$" -LE whole-order
