#!/usr/bin/env bash
# Installs what Telvane needs on Debian 12, only what is missing, and the npm packages.
#   setup.sh          build and run
#   setup.sh --test   build, run and every test
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build_pkgs=(cmake ninja-build g++ pkg-config libgtk-4-dev libwebkitgtk-6.0-dev libasio-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libarchive-dev libbrotli-dev brotli
  libcpp-httplib-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev ca-certificates
  xvfb xauth)
test_pkgs=(x11-utils xdotool imagemagick tshark chromium minisign iproute2 openssl clang
  libclang-rt-14-dev procps)

pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 with npm is needed to build the page" >&2
  exit 1
fi

"$root/scripts/npm-ensure.sh" "$root/ui"
if [ "${1:-}" = "--test" ] && [ -f "$root/tests/peer/package-lock.json" ]; then
  "$root/scripts/npm-ensure.sh" "$root/tests/peer"
fi
