#!/usr/bin/env bash
# Formats every C++ source in src, tests, bench and data with the tree's .clang-format.
# With --check it changes nothing and fails, naming the files, when any file
# differs from what clang-format would make of it (test.sh runs this).
set -euo pipefail
cd "$(dirname "$0")/.."

# The style is tuned for clang-format 14, Debian 12's; other versions break
# lines differently.
FORMAT=clang-format
if command -v clang-format-14 >/dev/null 2>&1; then FORMAT=clang-format-14; fi
if ! command -v "$FORMAT" >/dev/null 2>&1; then
  echo "format: clang-format not found (run scripts/install-deps.sh)" >&2
  exit 1
fi
JOBS=${JOBS:-$(nproc)}

mapfile -d '' files < <(find src tests bench data -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "${1:-}" = "--check" ]; then
  export FORMAT
  bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$JOBS" -n 20 sh -c \
    'for f; do "$FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
  if [ -n "$bad" ]; then
    echo "format: $(printf '%s\n' "$bad" | wc -l) of ${#files[@]} files differ from .clang-format:" >&2
    printf '%s\n' "$bad" | sed 's/^/  /' >&2
    echo "format: apply it with  bash scripts/format.sh" >&2
    exit 1
  fi
  echo "format: all ${#files[@]} files follow .clang-format ($("$FORMAT" --version | grep -o 'version [0-9.]*'))"
  exit 0
fi

printf '%s\0' "${files[@]}" | xargs -0 -P "$JOBS" -n 20 "$FORMAT" -i
echo "format: formatted ${#files[@]} files"
