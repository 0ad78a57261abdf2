#!/bin/sh
# Runs the front-desk console against the hub of `make run`: the same program folder (./run, or
# TOLVANE_HOME), so it reads the same serverip and ports, with the skin beside it. Builds the
# console and its skin first.
#   tools/run-console.sh [build] [console argument...]
set -e
build=${1:-build}
[ $# -gt 0 ] && shift  # the rest goes to the console
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
. "$here/tools/build-programs.sh"
build_programs tolvanemonitor tolvane_skin
need_program tolvanemonitor
. "$here/tools/runtime-folder.sh"
mkdir -p "$home/config"
rm -rf "$home/skin"
cp -r "$build/bin/skin" "$home/skin"
echo "program folder: $home (log in log/tolvanemonitor.log)"
TOLVANE_HOME=$home exec "$build/bin/tolvanemonitor" "$@"
