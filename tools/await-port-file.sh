# Sourced by run-hub.sh and run-demo.sh once $home is set. Each program they wait for writes its
# port file in $home once it listens; one that ends first (its port taken, say), or takes too long,
# ends the script with a line saying so, so a run never goes on without it.
#   await_port_file <process id> <port file> <seconds> <line>
await_port_file() {
  tries=0
  until [ -s "$home/$2" ]; do
    tries=$((tries + 1))
    if [ $tries -gt $(($3 * 10)) ] || ! kill -0 "$1" 2>/dev/null; then
      echo "$4" >&2
      exit 1
    fi
    sleep 0.1
  done
}
