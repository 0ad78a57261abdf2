# Sourced by the scripts that start the console or the voice end, once $home is set. Where no log-in
# gave the programs a runtime folder (no XDG_RUNTIME_DIR: a bare X server, a text console, CI), they
# get the program folder's own, run/ in it, as each seat has: PulseAudio's library, which the voice
# end's speech and sound libraries load, would otherwise make a folder in /tmp and a link to it in
# ~/.config/pulse and leave both behind.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  export XDG_RUNTIME_DIR="$home/run"
fi
