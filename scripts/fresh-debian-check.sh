#!/usr/bin/env bash
# Checks the README's two set-up commands on a fresh Debian 12, as a newcomer would meet them:
# builds a minimal Debian 12 root with debootstrap, puts a clean clone of this repository's HEAD
# in it and runs, as root inside it, ./scripts/run.sh (until Telvane has been up for a while under
# Xvfb) and then ./scripts/test.sh. The root is removed at the end, also on failure.
#
#   sudo scripts/fresh-debian-check.sh [FOLDER]
#
# FOLDER is where the root is made (default: $TMPDIR or /tmp); it needs about 5 GB. The root
# downloads from Debian's mirror ($DEBIAN_MIRROR, default deb.debian.org) and from the npm
# registry, and the whole check takes a quarter of an hour or more. Not part of CI.
#
# The root gets its own mount and process namespaces; in them it is a mount point of its own
# (pivot_root), as WebKit's sandbox and the network-namespace tests need, and every process left
# in it ends with the check. It shares the host's network.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-${TMPDIR:-/tmp}}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
# Telvane must be up this long under run.sh to count as started; the build before it is bounded too.
run_settle_s=20 run_build_limit_s=3600

fail() { echo "fresh-debian-check: $*" >&2; exit 1; }
say() { echo "== fresh-debian-check: $*"; }

# Everything that can fail is checked before anything is made.
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mounts and chroot)"
for tool in debootstrap unshare pivot_root findmnt git; do
  command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install debootstrap util-linux mount git)"
done
[ -d "$base" ] || fail "$base is not a folder"
base=$(cd "$base" && pwd)
case "$base/" in "$repo"/*) fail "the root must not be made inside the repository ($repo)" ;; esac
rev=$(git -C "$repo" rev-parse HEAD) || fail "$repo is not a git repository"
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "fresh-debian-check: note: uncommitted changes are not checked, only HEAD ($rev)"

work=$(mktemp -d "$base/telvane-fresh.XXXXXX")
root_fs="$work/root"
cleanup() {
  # All mounts live in the check's own mount namespace and are gone with it; refuse to delete
  # anything if one is still visible here.
  if findmnt -rn -o TARGET | grep -q "^$work"; then
    echo "fresh-debian-check: mounts left under $work; not removing it" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

started=$(date +%s)
elapsed() { local s=$(($(date +%s) - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

say "debootstrap bookworm (minbase) into $root_fs"
# In a mount namespace of its own, so that the mounts it makes in the root end with it.
unshare --mount --propagation private debootstrap --variant=minbase bookworm "$root_fs" "$mirror"

# The package sources of a standard Debian 12 installation, with point and security updates.
rm -f "$root_fs/etc/apt/sources.list"
cat >"$root_fs/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
# What the installer writes and debootstrap does not.
cp -L /etc/resolv.conf "$root_fs/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root_fs/etc/hosts"
# Behind a TLS-inspecting proxy npm needs the proxy's CA: one that the host hands to Node.js goes
# along (a fresh machine there would need the same).
extra_ca=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "$NODE_EXTRA_CA_CERTS" ]; then
  cp -L "$NODE_EXTRA_CA_CERTS" "$root_fs/root/host-extra-ca.pem"
  extra_ca=(NODE_EXTRA_CA_CERTS=/root/host-extra-ca.pem)
fi
# No daemons are started by package scripts in the root (nothing here would stop them).
printf '#!/bin/sh\nexit 101\n' >"$root_fs/usr/sbin/policy-rc.d"
chmod +x "$root_fs/usr/sbin/policy-rc.d"

say "clone of $rev into /root/telvane"
git clone --quiet --no-checkout "$repo" "$root_fs/root/telvane"
git -C "$root_fs/root/telvane" checkout --quiet --detach "$rev"

# The commands run inside the root. run.sh is given a bounded time to build, must then keep
# Telvane up for a while, and is stopped; test.sh runs to its end.
cat >"$root_fs/root/fresh-check-inside.sh" <<EOF
#!/bin/bash
set -u
cd /root/telvane
elapsed() { local s=\$((\$(date +%s) - \$1)); printf '%dm%02ds' \$((s / 60)) \$((s % 60)); }
t0=\$(date +%s)
echo "== inside: ./scripts/run.sh"
setsid ./scripts/run.sh >/root/run.log 2>&1 &
pid=\$!
tail -n +1 -f /root/run.log --pid=\$pid &
run_ok=0
for _ in \$(seq $run_build_limit_s); do
  kill -0 \$pid 2>/dev/null || break
  if grep -q "^No display found" /root/run.log; then
    sleep $run_settle_s
    kill -0 \$pid 2>/dev/null && run_ok=1
    break
  fi
  sleep 1
done
kill -TERM -- -\$pid 2>/dev/null
wait \$pid 2>/dev/null
sleep 1
if [ \$run_ok = 1 ]; then echo "RUN: ok, Telvane up for ${run_settle_s} s (\$(elapsed \$t0))"
else echo "RUN: failed (\$(elapsed \$t0))"; fi
t1=\$(date +%s)
echo "== inside: ./scripts/test.sh"
./scripts/test.sh 2>&1 | tee /root/test.log
test_rc=\${PIPESTATUS[0]}
echo "TEST: exit \$test_rc, \$(grep -E '^[0-9]+ passed, [0-9]+ failed' /root/test.log | tail -n1) (\$(elapsed \$t1))"
[ \$run_ok = 1 ] && [ \$test_rc = 0 ]
EOF
chmod +x "$root_fs/root/fresh-check-inside.sh"

say "running the README's two commands inside the root"
status=0
unshare --mount --propagation private --pid --fork bash -euc '
  r=$1
  mount --bind "$r" "$r"
  mount -t proc proc "$r/proc"
  mount -t sysfs sysfs "$r/sys"
  mount --rbind /dev "$r/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
  mount -t tmpfs -o mode=755 tmpfs "$r/run"
  mkdir -m 1777 "$r/run/lock"
  cd "$r"
  mkdir -p .old-root
  pivot_root . .old-root
  umount -l /.old-root
  rmdir /.old-root
  shift
  exec env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" \
    /root/fresh-check-inside.sh
' fresh-check "$root_fs" "${extra_ca[@]}" 2>&1 | tee "$work/inside.log" || status=1

used=$(du -sh --one-file-system "$root_fs" | cut -f1)
say "summary"
grep -E '^(RUN|TEST):' "$work/inside.log" || echo "no result lines"
echo "root used $used of disk; whole check took $(elapsed "$started")"
[ $status -eq 0 ] && say "passed" || say "FAILED"
exit $status
