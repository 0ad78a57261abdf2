# Sourced by run-hub.sh and run-demo.sh once $home is set, before they touch anything in it: one
# `make run` or `make demo` at a time in a program folder, since a second would take the running
# one's port files and start a second set of stand-ins beside it. The script holds the lock on
# descriptor 9 for its whole life, so it goes when the script ends, however it ends; the programs
# it starts get the descriptor closed (9>&-), so that none of them holds the lock longer. A
# run-hub.sh that run-demo.sh starts inherits the descriptor and so shares its lock.
mkdir -p "$home"
lock=$home/running.lock
[ /proc/$$/fd/9 -ef "$lock" ] || exec 9>>"$lock"
if ! flock -n 9; then
  echo "make run or make demo already runs in $home: stop it first" >&2
  exit 1
fi
