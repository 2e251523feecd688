# Sourced by run.sh and the real-window tests. For a user other than root, WebKit's sandbox
# (bubblewrap) needs user namespaces; where they are refused, as always in a chroot, the program
# dies with a trap as soon as it opens its window.

# Prints why the sandbox cannot start, on one line, and succeeds; fails where it can start.
webkit_sandbox_refused() {
  [ "$(id -u)" -eq 0 ] && return 1
  local why
  why=$(unshare --user true 2>&1) && return 1
  echo "user namespaces are refused (${why:-unshare failed}); WebKit's sandbox needs them:" \
    "/ must be the root of its own mount namespace (a machine, a container, pivot_root), not a chroot"
}
