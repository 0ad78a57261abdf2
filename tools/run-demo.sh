#!/bin/sh
# Every feature on this desktop with one command: the hub with the stand-ins of the café's outside
# parts (program folder ./run), the voice end stand-in that speaks the broadcasts and calls, the
# front-desk console (password 1234) and two seat clients on 127.0.0.4 and 127.0.0.5 (folders
# run-seat-<address>/ beside the program folder). Ctrl-C (or SIGTERM, or SIGHUP) stops them all:
# the script ends every program, waits for them and ends with 0. A second start in the same program
# folder while one runs is refused in one line before it builds or touches anything, and so is a
# start without an X display (DISPLAY unset) unless TOLVANE_DISPLAY=headless asks for no windows.
#   tools/run-demo.sh [build]
set -e
build=${1:-build}
# Without a display the programs would run windowless, and the demo would show nothing.
if [ -z "${DISPLAY:-}" ] && [ "${TOLVANE_DISPLAY:-}" != headless ]; then
  echo "make demo needs an X display, and DISPLAY is not set: run it on a desktop, or TOLVANE_DISPLAY=headless make demo runs it without windows" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
export TOLVANE_HOME="$home"
. "$here/tools/run-lock.sh"
. "$here/tools/await-port-file.sh"
. "$here/tools/build-programs.sh"
build_programs demo_programs
for program in tolvane_cafe_db tolvane_diskless sorvanehub tolvane_voice_end tolvanemonitor tolvaneclient; do
  need_program $program
done
export TOLVANE_PROGRAMS_BUILT=1
. "$here/tools/runtime-folder.sh"
rm -f "$home/VoiceSev.port"
pids=
# Stopping, it waits for every program: a second signal, as one stop may bring from two senders (a
# terminal's Ctrl-C and the demo script's kill), would cut that short. A signal may come between a
# program's start and its id's place in the list: $! is the last one started. A program started in
# the background ignores SIGINT until it takes it, so only the TERM sent here ends one that came too
# late for the terminal's Ctrl-C.
trap 'trap "" INT TERM HUP; kill $pids $! 2>/dev/null || :; wait' EXIT
trap 'exit 0' INT TERM HUP
"$here/tools/run-hub.sh" "$build" &
hub=$!
pids="$pids $hub"
# The voice service writes its port once it listens.
await_port_file "$hub" VoiceSev.port 30 "the hub did not start: see $home/log"
"$here/tools/run-voice-end.sh" "$build" 9>&- &
pids="$pids $!"
# Each program gets a part of the screen as its work area, so that its windows open apart: the
# console on the left half, the seats one above the other on the right.
TOLVANE_WORK_AREA=0,0,50%,100% "$here/tools/run-console.sh" "$build" 9>&- &
pids="$pids $!"
for seat in 4 5; do
  TOLVANE_WORK_AREA="50%,$(((seat - 4) * 50))%,50%,50%" TOLVANE_SEATS_HOME=$(dirname "$home") \
    env -u TOLVANE_HOME "$here/tools/run-seat.sh" "$build" "127.0.0.$seat" "A0$((seat - 3))" 9>&- &
  pids="$pids $!"
done
echo "console password: 1234. Seats A01 (127.0.0.4) and A02 (127.0.0.5). Ctrl-C stops everything."
wait
