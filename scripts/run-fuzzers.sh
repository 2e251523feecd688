#!/bin/sh
# Builds the codec's libFuzzer targets, and pq-bacnet's (the simulated device's request handling,
# the trend-log, schedule and alarm answer walks, the COV notification parser), with clang++
# under AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of their own, and
# runs each for SECONDS seconds from a seed corpus made of the golden frames. Exits non-zero when
# a target fails.
# Usage: run-fuzzers.sh SECONDS [JUNIT.xml]   (environment: CXX, TV_FUZZ_BUILD_DIR)
# With JUNIT.xml, each target's outcome is also written there as one test case.
set -eu
secs=${1:?usage: run-fuzzers.sh SECONDS [JUNIT.xml]}
junit=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
lib="$root/libs/bacnet"
here="$lib/fuzz"
out=${TV_FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${CXX:-clang++}
mkdir -p "$out/obj" "$out/gen" "$out/corpus" "$out/seeds"

cmake -DDATA_DIR="$lib/data" -DOUTPUT="$out/gen/bacnet_tables.inc" \
  -DPROPERTY_OUTPUT="$out/gen/bacnet_property_ids.inc" -P "$lib/cmake/generate_tables.cmake"

common="-std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
  -I$lib/include -I$root/libs/common/include -I$out/gen -I$lib/src -I$lib/tests"
objs=""
for src in "$lib"/src/*.cpp "$lib"/src/services/*.cpp; do
  case "$src" in */udp_socket.cpp) continue ;; esac  # sockets: no decoder to fuzz
  obj="$out/obj/$(basename "$src" .cpp).o"
  # shellcheck disable=SC2086
  $cxx $common -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  objs="$objs $obj"
done

# shellcheck disable=SC2086
$cxx $common "$here/write_seeds.cpp" "$lib/tests/golden_frames.cpp" $objs -o "$out/write_seeds"
"$out/write_seeds" "$out/seeds"

# One binary; each target is a link to it whose name selects the decoder.
# shellcheck disable=SC2086
$cxx $common -fsanitize=fuzzer "$here/fuzz_targets.cpp" $objs -o "$out/fuzz_bacnet"

# pq-bacnet's targets, on the same codec objects: the simulated device's request handling, the
# answer walks (one binary; each target a link to it, as above) and the COV notification parser.
pq="$root/libs/pq-bacnet"
pq_common="$common -I$here -I$pq/include -I$pq/src -I$root/libs/pq-protocol/include"
pq_objects() {  # compiles the sources given relative to libs/pq-bacnet and prints their objects
  for rel in "$@"; do
    obj="$out/obj/pq_$(echo "${rel%.cpp}" | tr '/' '_').o"
    # shellcheck disable=SC2086
    $cxx $pq_common -fsanitize=fuzzer-no-link -c "$pq/$rel" -o "$obj"
    printf '%s ' "$obj"
  done
}
shared_objs=$(pq_objects src/helpers.cpp src/numeric.cpp)
device_objs=$(pq_objects $(cat "$pq/fuzz/sources.txt"))
walk_objs=$(pq_objects $(cat "$pq/fuzz/answer_walk_sources.txt") ../pq-protocol/src/error.cpp)
cov_objs=$(pq_objects src/cov/notification.cpp src/number_text.cpp src/value_texts.cpp)
# shellcheck disable=SC2086
$cxx $pq_common -fsanitize=fuzzer "$pq/fuzz/device_request.cpp" $shared_objs $device_objs $objs \
  -o "$out/fuzz_device_request"
# shellcheck disable=SC2086
$cxx $pq_common -fsanitize=fuzzer "$pq/fuzz/answer_walks.cpp" $shared_objs $walk_objs $objs \
  -o "$out/fuzz_answer_walks"
# shellcheck disable=SC2086
$cxx $pq_common -fsanitize=fuzzer "$pq/fuzz/cov_packet.cpp" $shared_objs $cov_objs $objs -o "$out/fuzz_cov_packet"

status=0
cases=""
while read -r binary target; do
  [ -n "$target" ] || continue
  bin="$out/fuzz_$target"
  [ "$binary" = "fuzz_$target" ] || ln -f "$out/$binary" "$bin"
  mkdir -p "$out/corpus/$target"
  echo "== $target ($secs s)"
  if ! "$bin" -max_total_time="$secs" -max_len=1500 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$out/seeds" >"$out/$target.log" 2>&1; then
    echo "!! $target failed; see $out/$target.log"
    tail -n 40 "$out/$target.log"
    status=1
    cases="$cases<testcase classname=\"fuzz\" name=\"$target\"><failure/></testcase>"
  else
    grep -E '^#[0-9]+.*DONE' "$out/$target.log" | tail -n 1 || true
    cases="$cases<testcase classname=\"fuzz\" name=\"$target\"/>"
  fi
done <<EOF_TARGETS
$(sed 's/^/fuzz_bacnet /' "$here/targets.txt")
fuzz_device_request device_request
fuzz_cov_packet cov_packet
$(sed 's/^/fuzz_answer_walks /' "$pq/fuzz/targets.txt")
EOF_TARGETS
[ -z "$junit" ] || printf '<testsuite name="fuzz">%s</testsuite>\n' "$cases" >"$junit"
exit $status
