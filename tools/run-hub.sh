#!/bin/sh
# Runs the server hub in the foreground with the program folder ./run:
# its settings in run/config/settings.ini, databases in run/config, logs in run/log.
# Beside it runs the stand-in of the café's remote database module with a sample café, so that
# the console can log on (password 1234). Stop both with Ctrl-C (or SIGTERM).
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
mkdir -p "$home/config"
if [ ! -f "$home/config/settings.ini" ]; then
  printf '[config]\nserverip=127.0.0.1\n' > "$home/config/settings.ini"
fi
echo "program folder: $home (databases in config/, logs in log/)"
export TOLVANE_HOME="$home"
"$build/bin/tolvane_cafe_db" &
database=$!
"$build/bin/sorvanehub" &
hub=$!
trap 'kill $hub $database 2>/dev/null' EXIT
trap 'exit 130' INT TERM
wait $hub
