# Sourced by the scripts that run the tests: the run's temporary folder is its own.
#
# Every program of the run, the tests, the windows and doubles they start, Qt (QTemporaryDir, the
# window host's local socket) and xvfb-run, puts its temporary files under TMPDIR, which points
# into a new folder for the run; Qt's runtime folder (XDG_RUNTIME_DIR, which Qt otherwise makes
# in the temporary folder when it is not set) is the folder's "runtime". Once the run is over,
# whatever is still in it was left behind by a test or a program it started: it is named and
# fails the run, and the folder is removed either way, so a passing run leaves nothing in the
# machine's temporary folder.
#
#   pixvane_own_temp_folder LABEL   makes the folder and exports TMPDIR (sets `run_temp`)
#   pixvane_drop_temp_folder        names what is left (answers 1 when anything is) and removes it

pixvane_own_temp_folder() {
  # Short: the window host's socket path lies below it, and a Unix socket's path has 107 bytes.
  run_temp=$(mktemp -d "${TMPDIR:-/tmp}/pixvane-$1.XXXXXX")
  export TMPDIR=$run_temp
  mkdir -m 700 "$run_temp/runtime"
  export XDG_RUNTIME_DIR=$run_temp/runtime
  # Interrupted, the run still removes its folder; what it left is not judged then.
  trap 'pixvane_remove_temp_folder' EXIT
}

pixvane_remove_temp_folder() {
  [ -n "${run_temp:-}" ] && [ -d "$run_temp" ] || return 0
  # A test may leave a folder it made read-only, whose files rm cannot take otherwise.
  chmod -R u+rwX "$run_temp" 2>/dev/null || true
  rm -rf "$run_temp"
}

pixvane_drop_temp_folder() {
  local left status=0 shown=100
  left=$(cd "$run_temp" && find . -mindepth 1 ! -path ./runtime -printf '%y %P\n' | LC_ALL=C sort -k2)
  if [ -n "$left" ]; then
    local count
    count=$(printf '%s\n' "$left" | wc -l)
    echo "The tests left $count file(s) in their temporary folder $run_temp"
    echo "(f file, d folder, s socket, l link):"
    printf '%s\n' "$left" | head -n "$shown" | sed 's/^/  /'
    [ "$count" -le "$shown" ] || echo "  ... and $((count - shown)) more"
    status=1
  fi
  pixvane_remove_temp_folder
  return $status
}
