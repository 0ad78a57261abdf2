#!/usr/bin/env bash
# Runs a command (the soak bench) in a network namespace of its own, as root: only its loopback,
# brought up, and, with --cap-kib N, every TCP socket's buffers in there capped at N KiB (the
# kernel's least stays 4 KiB); with --mtu N, its loopback's segments of N bytes at most (1500:
# Ethernet's, where the machine's loopback takes 64 KiB). Its sockets then meet nothing of the
# machine's other traffic, and the buffers are the namespace's alone; the TCP memory
# /proc/net/sockstat counts stays the machine's. With --rate R (tc's units: 1gbit, 100mbit) the
# loopback sends at most R, both ways together, as through a link of that speed.
#
#   run-in-netns.sh [--cap-kib N] [--mtu N] [--rate R] -- COMMAND [ARGS...]
#   e.g. sudo bench/server/soak/run-in-netns.sh --cap-kib 32 -- build/bin/bench_hub_soak --phase begun-storm
#        sudo bench/server/soak/run-in-netns.sh --mtu 1500 -- build/bin/bench_net_upload
#        sudo bench/server/soak/run-in-netns.sh --mtu 1500 --rate 1gbit -- build/bin/bench_net_upload
set -euo pipefail

usage() {
  echo "usage: $0 [--cap-kib N] [--mtu N] [--rate R] -- COMMAND [ARGS...]" >&2
  exit 2
}

cap_kib=""
mtu=""
rate=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cap-kib)
      [ $# -ge 2 ] || usage
      cap_kib=$2
      shift 2
      ;;
    --mtu)
      [ $# -ge 2 ] || usage
      mtu=$2
      shift 2
      ;;
    --rate)
      [ $# -ge 2 ] || usage
      rate=$2
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) usage ;;
  esac
done
[ $# -gt 0 ] || usage
if [ -n "$cap_kib" ] && ! [[ "$cap_kib" =~ ^[0-9]+$ && "$cap_kib" -ge 4 ]]; then
  echo "$0: --cap-kib takes a number of KiB, 4 or more, not \"$cap_kib\"" >&2
  exit 2
fi
if [ -n "$mtu" ] && ! [[ "$mtu" =~ ^[0-9]+$ && "$mtu" -ge 576 && "$mtu" -le 65536 ]]; then
  echo "$0: --mtu takes a number of bytes from 576 to 65536, not \"$mtu\"" >&2
  exit 2
fi
if [ -n "$rate" ] && ! [[ "$rate" =~ ^[1-9][0-9]*(kbit|mbit|gbit)$ ]]; then
  echo "$0: --rate takes a speed such as 100mbit or 1gbit, not \"$rate\"" >&2
  exit 2
fi

if [ "${SOAK_NETNS_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "$0: a network namespace of its own needs root" >&2
    exit 1
  fi
  echo "descriptors outside the namespace: soft $(ulimit -Sn), hard $(ulimit -Hn)"
  # The namespace hides the machine's TCP memory marks: the bench takes them from here.
  exec unshare --net env SOAK_NETNS_INSIDE=1 SOAK_TCP_MEM="$(cat /proc/sys/net/ipv4/tcp_mem)" \
    "$0" ${cap_kib:+--cap-kib "$cap_kib"} ${mtu:+--mtu "$mtu"} ${rate:+--rate "$rate"} -- "$@"
fi

ip link set lo up
if [ -n "$mtu" ]; then
  ip link set lo mtu "$mtu"
fi
if [ -n "$rate" ]; then
  # A token bucket, not netem, which this kernel may lack; its burst takes a whole 64 KiB segment.
  tc qdisc add dev lo root tbf rate "$rate" burst 128kb latency 20ms
fi
if [ -n "$cap_kib" ]; then
  bytes=$((cap_kib * 1024))
  sysctl -q -w net.ipv4.tcp_rmem="4096 $bytes $bytes" net.ipv4.tcp_wmem="4096 $bytes $bytes"
fi
# The descriptor limits are the process's, not the namespace's: the bench and the hub it starts
# get the same as outside.
echo "descriptors inside the namespace: soft $(ulimit -Sn), hard $(ulimit -Hn)"
# Not from /sys, which still shows the machine's own loopback.
echo "loopback's MTU inside: $(ip -o link show lo | sed -n 's/.* mtu \([0-9]*\).*/\1/p'), rate: ${rate:-unlimited}"
echo "TCP buffers inside (min default max): receive $(cat /proc/sys/net/ipv4/tcp_rmem), send $(cat /proc/sys/net/ipv4/tcp_wmem)"
exec "$@"
