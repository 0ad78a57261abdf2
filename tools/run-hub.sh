#!/bin/sh
# Runs the server hub in the foreground with the program folder ./run:
# its settings in run/config/settings.ini, databases in run/config, logs in run/log.
# Beside it run the stand-ins of the café's outside parts: its remote database module with a
# sample café (the console's password is 1234) and billing agent, and its diskless-boot server.
# The hub starts once both stand-ins listen. Stop them all with Ctrl-C (or SIGTERM, or
# SIGHUP): the script ends every program, waits for them and ends with 0. A second start in the
# same program folder while one runs is refused in one line before it builds or touches anything.
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
. "$here/tools/run-lock.sh"
. "$here/tools/await-port-file.sh"
. "$here/tools/build-programs.sh"
build_programs run_programs
for program in tolvane_cafe_db tolvane_diskless sorvanehub; do need_program $program; done
mkdir -p "$home/config"
if [ ! -f "$home/config/settings.ini" ]; then
  # The billing agent reports from 127.0.0.1, the voice end stand-in runs on 127.0.0.3.
  printf '[config]\nserverip=127.0.0.1\nagentip=127.0.0.1\nvoiceendip=127.0.0.3\n' > "$home/config/settings.ini"
fi
echo "program folder: $home (databases in config/, logs in log/)"
export TOLVANE_HOME="$home"
pids=
# Stopping, it waits for every program: a second signal, as one stop may bring from two senders (a
# terminal's Ctrl-C and the demo script's kill), would cut that short. A signal may come between a
# program's start and its id's place in the list: $! is the last one started. A program started in
# the background ignores SIGINT until it takes it, so only the TERM sent here ends one that came too
# late for the terminal's Ctrl-C.
trap 'trap "" INT TERM HUP; kill $pids $! 2>/dev/null || :; wait' EXIT
trap 'exit 0' INT TERM HUP
rm -f "$home/CafeDb.port" "$home/Diskless.port"
"$build/bin/tolvane_cafe_db" 9>&- &
database=$!
pids="$database"
"$build/bin/tolvane_diskless" 9>&- &
diskless=$!
pids="$pids $diskless"
await_port_file "$database" CafeDb.port 10 "the cafe database stand-in did not start"
await_port_file "$diskless" Diskless.port 10 "the diskless-boot stand-in did not start"
"$build/bin/sorvanehub" 9>&- &
hub=$!
pids="$pids $hub"
wait $hub
