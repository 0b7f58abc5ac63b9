# Sourced by the scripts that build or run what was built: picks the build tree.
#
# build/ is the developer's tree (scripts/setup makes it): compiled file by file, so an edit
# recompiles that file alone, and its modules are shared libraries, so the edit relinks that
# module's library alone, not the program and every test program. A clone without it (CI, a
# newcomer's first scripts/test or scripts/run) builds build-unity/ instead, each target's sources
# compiled together as one file (at -O1, without debug information): the quickest first build, but
# an edit recompiles the whole target. Once build/ exists, every script uses it.
# PIXVANE_BUILD_DIR names a tree outright; one it makes is compiled file by file and linked like
# the program a user gets (static modules), as start-up measurements need.
# The sanitizer pass (scripts/sanitize) has a tree of its own, build-asan/, whatever the others.
#
# Sets `build`, and `unity`, `shared` and `sanitize` (ON or OFF) for a tree that is still to be
# configured. The second argument is per-file, batches (a first build) or sanitize.
pixvane_pick_build_dir() {
  local here=$1 first_build=${2:-batches}
  unity=OFF
  shared=OFF
  sanitize=OFF
  if [ "$first_build" = sanitize ]; then
    build=$here/build-asan
    unity=ON
    sanitize=ON
  elif [ -n "${PIXVANE_BUILD_DIR:-}" ]; then
    build=$PIXVANE_BUILD_DIR
  elif [ -f "$here/build/CMakeCache.txt" ] || [ "$first_build" = per-file ]; then
    build=$here/build
    shared=ON
  else
    build=$here/build-unity
    unity=ON
  fi
}
