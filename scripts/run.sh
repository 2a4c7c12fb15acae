#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ -x "$BUILD_DIR/src/app/orvena" ]; then
  exec "$BUILD_DIR/src/app/orvena" "$@"
fi
echo "The program is not runnable yet: the application shell has not been built." >&2
exit 1
