#!/usr/bin/env bash
# Measures the build as the project's scripts do it (RelWithDebInfo, unity, tests and benchmarks),
# without ccache, in a fresh build folder: the full build, then the rebuild after one command
# body changed, of everything and of telvane-headless alone. Prints wall and CPU seconds, the
# machine's load and the slowest steps.
#   build-times.sh [-j JOBS] [--runs N] [--keep]
# Not part of CI: the figures depend on the machine and on what else runs on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
runs=1
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: build-times.sh [-j JOBS] [--runs N] [--keep]" >&2; exit 2 ;;
  esac
done

export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
body="$root/app/commands/connection/write_tag.cpp"
TIMEFORMAT='%R %U %S'

# Runs "$@" and prints "WALL CPU" in seconds (CPU = user + system of every process it started).
timed() {
  local t
  t=$( { time "$@" >/dev/null 2>"$log"; } 2>&1 ) || { cat "$log" >&2; exit 1; }
  echo "$t" | awk '{ printf "%s %.1f\n", $1, $2 + $3 }'
}

# The steps of a .ninja_log, slowest first: "SECONDS  OUTPUT".
steps() {
  awk '!/^#/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$1" | sort -rn
}

for run in $(seq "$runs"); do
  dir=$(mktemp -d "${TMPDIR:-/tmp}/telvane-build-times.XXXXXX")
  log="$dir.log"
  echo "== run $run of $runs in $dir, $jobs jobs; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  res=$(timed cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTV_WERROR=ON -DCMAKE_UNITY_BUILD=ON -DTV_BUILD_TESTS=ON -DTV_BUILD_BENCHMARKS=ON)
  read -r wall cpu <<<"$res"
  echo "configure:          ${wall} s wall"
  res=$(timed cmake --build "$dir" -j "$jobs")
  read -r wall cpu <<<"$res"
  echo "full build:         ${wall} s wall, ${cpu} s CPU; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  cp "$dir/.ninja_log" "$dir.full_log"
  touch "$body"
  res=$(timed cmake --build "$dir" -j "$jobs")
  read -r wall cpu <<<"$res"
  echo "one-body rebuild:   ${wall} s wall, ${cpu} s CPU (after touching ${body#"$root"/})"
  rebuild_log_lines=$(wc -l <"$dir/.ninja_log")
  touch "$body"
  res=$(timed cmake --build "$dir" -j "$jobs" --target telvane-headless)
  read -r wall cpu <<<"$res"
  echo "  of one program:   ${wall} s wall, ${cpu} s CPU (telvane-headless only)"
  echo "slowest steps of the full build (s, as run in parallel):"
  steps "$dir.full_log" | head -10
  echo "steps of the one-body rebuild (s, as run in parallel):"
  sed -n "$(($(wc -l <"$dir.full_log") + 1)),${rebuild_log_lines}p" "$dir/.ninja_log" | steps /dev/stdin
  if [ "$keep" = 1 ]; then
    echo "kept: $dir"
  else
    rm -rf "$dir"
  fi
  rm -f "$log" "$dir.full_log"
done
