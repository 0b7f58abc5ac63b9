# Sourced by the scripts that build or run what was built: picks the build tree.
#
# build/ is the developer's tree (scripts/setup makes it): compiled file by file, so an edit
# recompiles that file alone. A clone without it (CI, a newcomer's first scripts/test or
# scripts/run) builds build-unity/ instead, each target's sources compiled together as one file
# (at -O1, without debug information): the quickest first build, but an edit recompiles the whole
# target. Once build/ exists, every script uses it.
# PIXVANE_BUILD_DIR names a tree outright.
#
# Sets `build`, and `unity` (ON or OFF) for a tree that is still to be configured.
pixvane_pick_build_dir() {
  local here=$1 first_build=${2:-batches}
  unity=OFF
  if [ -n "${PIXVANE_BUILD_DIR:-}" ]; then
    build=$PIXVANE_BUILD_DIR
  elif [ -f "$here/build/CMakeCache.txt" ] || [ "$first_build" = per-file ]; then
    build=$here/build
  else
    build=$here/build-unity
    unity=ON
  fi
}
