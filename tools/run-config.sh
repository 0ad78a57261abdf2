#!/bin/sh
# Runs the billing-agent configuration tool on this desktop with a program folder of its own,
# run-config/ (or TOLVANE_HOME): its settings (config/settings.ini) and its log (log/) go there,
# not beside the program file in the build. Builds the tool first.
#   tools/run-config.sh [build]
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run-config}
. "$here/tools/build-programs.sh"
build_programs tolvaneconfig
need_program tolvaneconfig
mkdir -p "$home/config"
echo "program folder: $home (settings in config/, log in log/tolvaneconfig.log)"
TOLVANE_HOME=$home exec "$build/bin/tolvaneconfig"
