#!/usr/bin/env bash
# Installs a package folder's npm dependencies from its lock file, only when they are missing or
# older than the lock (npm ci wipes node_modules, so it is not run on every build).
set -euo pipefail
dir=${1:?folder}
cd "$dir"
if [ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
  exit 0
fi
echo "npm ci in $(basename "$PWD")/: downloading and installing its npm packages from the lock file;" \
  "the first time this takes one to three minutes, with nothing printed until it is done"
npm ci --no-audit --no-fund --loglevel=error
