#!/bin/bash
# Builds the development build's program for dev_server_test.sh: a build folder of its own,
# configured with -DTV_DEV_SERVER=ON, without the page (the test serves its own), the tests and
# the benchmarks, and only the target telvane. Unoptimised and without debug information, which
# halves its compile time: the test runs nothing that needs speed.
# Usage: build_dev_server.sh CMAKE SOURCE_DIR BUILD_DIR GENERATOR CXX_COMPILER
set -eu
cmake=$1 src=$2 dir=$3 generator=$4 cxx=$5
"$cmake" -S "$src" -B "$dir" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_UNITY_BUILD=ON -DTV_DEV_SERVER=ON -DTV_BUILD_UI=OFF -DTV_BUILD_TESTS=OFF -DTV_BUILD_BENCHMARKS=OFF \
  >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
"$cmake" --build "$dir" --target telvane
