#!/usr/bin/env bash
# Installs what is missing, builds and starts Telvane. Without a display it runs under Xvfb.
# Where WebKit's sandbox cannot start, it says why before installing anything and exits 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/webkit-sandbox.sh"
if why=$(webkit_sandbox_refused); then
  echo "Telvane cannot start here: $why" >&2
  exit 3
fi
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WERROR=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" --target telvane telvane-update-swap
exe="$root/build/app/telvane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Telvane under Xvfb (a free virtual display, nothing is visible)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$exe"
fi
exec "$exe"
