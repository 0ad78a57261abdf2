# Sourced by the run scripts once $here and $build are set: each builds what it starts, with the
# plug-ins and skin these load, so that it works on a fresh clone and after a change of the sources
# (a moment's look when all is up to date). A build folder not configured yet is configured as
# `make` does it. run-demo.sh builds everything it starts at once and sets TOLVANE_PROGRAMS_BUILT,
# so that the scripts it starts side by side run no build of their own in the same folder; the
# tests of the scripts set it too.
#   build_programs <CMake target...>
#   need_program <program>: a program still missing ends the script naming the command that builds it
case $build in /*) ;; *) build=$here/$build ;; esac  # a relative one is in the source tree, as make names it

build_programs() {
  [ -z "${TOLVANE_PROGRAMS_BUILT:-}" ] || return 0
  [ -f "$build/CMakeCache.txt" ] || make -C "$here" --no-print-directory configure BUILD="$build"
  cmake --build "$build" --target "$@" -j "${JOBS:-$(nproc)}"
}

need_program() {
  [ -x "$build/bin/$1" ] && return 0
  echo "$build/bin/$1 is not built: cmake --build $build --target $1 builds it" >&2
  exit 1
}
