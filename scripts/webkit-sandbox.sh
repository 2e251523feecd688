# Sourced by run.sh and the real-window tests. WebKit's sandbox (bubblewrap) first makes / a
# slave mount in a mount namespace of its own, which fails where / is not the root of its own
# mount namespace, as in a chroot; for a user other than root it also needs user namespaces,
# which a chroot always refuses. Where it cannot start, the program dies as soon as it opens its
# window ("Failed to make / slave", or a trap).

# Prints why the sandbox cannot start, on one line, and succeeds; fails where it can start.
webkit_sandbox_refused() {
  local why needs="/ must be the root of its own mount namespace (a machine, a container, pivot_root), not a chroot"
  if [ "$(id -u)" -eq 0 ]; then
    # What bubblewrap does first, with unshare's words for why it fails.
    why=$(unshare --mount --propagation slave true 2>&1) && return 1
    echo "/ cannot be made a slave mount (${why:-unshare failed}); WebKit's sandbox needs that: $needs"
    return 0
  fi
  why=$(unshare --user true 2>&1) && return 1
  echo "user namespaces are refused (${why:-unshare failed}); WebKit's sandbox needs them: $needs"
}
