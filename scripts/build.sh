#!/usr/bin/env bash
# Configures and builds into build/ (or $TV_BUILD_DIR), warnings as errors, in unity mode (a
# target's sources a few at a time as one file, so their shared headers are read once); extra
# arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${TV_BUILD_DIR:-$root/build}
"$root/scripts/ownership-check.sh" "$root" "$dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WERROR=ON -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
cmake --build "$dir"
