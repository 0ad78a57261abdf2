#!/bin/sh
# Runs the server hub in the foreground with the program folder ./run:
# its settings in run/config/settings.ini, databases in run/config, logs in run/log.
# Stop it with Ctrl-C (or SIGTERM).
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
mkdir -p "$home/config"
if [ ! -f "$home/config/settings.ini" ]; then
  printf '[config]\nserverip=127.0.0.1\n' > "$home/config/settings.ini"
fi
echo "program folder: $home (databases in config/, logs in log/)"
TOLVANE_HOME=$home exec "$build/bin/sorvanehub"
