#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it. Arguments are
# passed on to the program: a mesh or workspace file to open
# (.stl, .ply, .obj, .ovw) or an order-management job file (.r2).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$(nproc)" --target orvena

PROGRAM="$BUILD_DIR/src/app/orvena"
if [ ! -x "$PROGRAM" ]; then
  echo "run.sh: $PROGRAM was not built (is Qt 6 installed?)." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display available. Orvena is a graphical program and needs an X11 display" >&2
  echo "(on Wayland it runs through XWayland). On a machine without a screen, start it under a" >&2
  echo "virtual one instead:  xvfb-run -a -s \"-screen 0 1280x1024x24\" $PROGRAM $*" >&2
  exit 2
fi
exec "$PROGRAM" "$@"
