#!/usr/bin/env bash
# Installs what Telvane needs on Debian 12, only what is missing, and the npm packages.
#   setup.sh          build and run
#   setup.sh --test   build, run and every test
# Every check that can fail runs before anything is installed, the first whether an earlier run
# as root left files here that this user cannot write.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ownership-check.sh" "$root" "${TV_BUILD_DIR:-$root/build}"

build_pkgs=(cmake ninja-build g++ pkg-config libgtk-4-dev libwebkitgtk-6.0-dev libasio-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libarchive-dev libbrotli-dev brotli
  libcpp-httplib-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev ca-certificates
  xvfb xauth)
test_pkgs=(x11-utils xdotool imagemagick tshark chromium minisign iproute2 openssl clang
  libclang-rt-14-dev clang-format procps desktop-file-utils)
# The page's tool chain runs on Debian 12's own Node.js (18) and on anything newer.
node_min=18 npm_min=7

fail() { echo "setup: $*" >&2; exit 1; }
step() { echo "setup: $*"; }

pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && pkgs+=("${test_pkgs[@]}")

command -v apt-get >/dev/null && command -v dpkg-query >/dev/null ||
  fail "apt-get and dpkg are missing: these scripts are for Debian 12"

# Debian's nodejs and npm come with the other packages when there is no Node.js at all; a Node.js
# that is there already is used as it is, if it is new enough.
if command -v node >/dev/null; then
  node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  [ "$node_major" -ge "$node_min" ] ||
    fail "Node.js $(node --version 2>/dev/null || echo '(broken)') is too old: the page needs Node.js $node_min or newer" \
      "(remove it to get Debian's own nodejs and npm, or install a newer one)"
  if command -v npm >/dev/null; then
    npm_major=$(npm --version 2>/dev/null | cut -d. -f1)
    [ "${npm_major:-0}" -ge "$npm_min" ] ||
      fail "npm $(npm --version 2>/dev/null) is too old: the page needs npm $npm_min or newer"
  else
    pkgs+=(npm)
  fi
else
  pkgs+=(nodejs npm)
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "not root and no sudo: run as root to install ${missing[*]}"
  sudo_cmd=(sudo)
  # apt-get reads the proxy from the usual variables, which sudo leaves out.
  proxy_env=()
  for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [ -z "${!v:-}" ] || proxy_env+=("$v=${!v}")
  done
  [ ${#proxy_env[@]} -eq 0 ] || sudo_cmd+=(env "${proxy_env[@]}")
fi

if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
  step "updating the package lists"
  "${sudo_cmd[@]}" apt-get update -q
  step "installing (the first time this downloads and unpacks several hundred packages)"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
  step "Debian packages installed"
fi

"$root/scripts/npm-ensure.sh" "$root/ui"
if [ "${1:-}" = "--test" ] && [ -f "$root/tests/peer/package-lock.json" ]; then
  "$root/scripts/npm-ensure.sh" "$root/tests/peer"
fi
