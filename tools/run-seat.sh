#!/bin/sh
# Runs a seat client against the hub of `make run` (127.0.0.1, voice port 6999) on this desktop.
#   tools/run-seat.sh [build] [seat address] [computer name]
# Each seat address gets its own program folder run-seat-<address>/ (settings, logs, the skin
# linked from the build), in the source tree or in TOLVANE_SEATS_HOME, and its own folder for the
# single-instance objects, so several seats (127.0.0.4, 127.0.0.5, ...) can run side by side. The
# console tells seats apart by their computer name: given one, the seat runs in a namespace of its
# own with that name (where the system allows unprivileged namespaces). Stop it with the tray menu's "退出", Ctrl-C or SIGTERM.
# Builds the seat client and its skin first.
set -e
build=${1:-build}
address=${2:-127.0.0.4}
name=$3
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/build-programs.sh"
build_programs tolvaneclient tolvane_skin
need_program tolvaneclient
home=${TOLVANE_SEATS_HOME:-$here}/run-seat-$address
mkdir -p "$home/config" "$home/run"
chmod 700 "$home/run"
if [ ! -f "$home/config/settings.ini" ]; then
  printf '[config]\nserverip=127.0.0.1\nlocalip=%s\n' "$address" > "$home/config/settings.ini"
fi
[ -e "$home/skin" ] || ln -s "$build/bin/skin" "$home/skin"
echo "seat $address: program folder $home (settings in config/, log in log/)"
export TOLVANE_HOME="$home" XDG_RUNTIME_DIR="$home/run"
program="$build/bin/tolvaneclient"
# The windows show the name after their titles (the program's first argument).
if [ -n "$name" ] && unshare --user --map-root-user --uts true 2>/dev/null; then
  exec unshare --user --map-root-user --uts sh -c 'hostname "$1" && exec "$2" "$1"' seat "$name" "$program"
fi
exec "$program" $name
