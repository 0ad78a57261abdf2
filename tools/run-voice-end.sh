#!/bin/sh
# Runs the stand-in of the café's voice end against the hub of `make run`: the same program
# folder (./run, or TOLVANE_HOME), so it reads the same serverip, ports and voiceendip. It prints
# every job it takes and the words it speaks; stop it with Ctrl-C (or SIGTERM). Builds it first.
#   tools/run-voice-end.sh [build] [--address=A] [--port=N] [--service=A] [--service-port=N]
set -e
build=${1:-build}
[ $# -gt 0 ] && shift  # the rest goes to the voice end
here=$(cd "$(dirname "$0")/.." && pwd)
home=${TOLVANE_HOME:-$here/run}
. "$here/tools/build-programs.sh"
build_programs tolvane_voice_end
need_program tolvane_voice_end
. "$here/tools/runtime-folder.sh"
TOLVANE_HOME=$home exec "$build/bin/tolvane_voice_end" "$@"
