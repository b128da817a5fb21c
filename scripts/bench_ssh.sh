#!/usr/bin/env bash
# make bench-ssh: 200 MiB through "cat", the engine's demo client against its demo
# server and OpenSSH's ssh against sshd, alternating, three runs each (aes128-cbc,
# hmac-sha1, diffie-hellman-group14-sha1, no compression); prints the medians and
# their ratio (OpenSSH / engine: 1.0 or more means the engine is as fast or faster).
# Machines are shared: only the ratio of one run counts. sshd needs root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
jobs=${JOBS:-4}
runs=3
size_mib=200

if [ "$(id -u)" -ne 0 ]; then
  echo "bench-ssh: sshd must run as root here (it logs in root by key)" >&2
  exit 1
fi

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
         -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache &&
       cmake --build "$build" -j"$jobs" --target quassh-demo-server quassh-demo-client -- --no-print-directory; } \
     > "$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi

work=$(mktemp -d "$build/bench-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export WINPLAT_ROOT=$work/machine
cd "$work"

ssh-keygen -q -t rsa -b 2048 -N '' -m PEM -f host_rsa
ssh-keygen -q -t rsa -b 2048 -N '' -m PEM -f user_rsa
cp user_rsa.pub authorized
mkdir home
head -c $((size_mib * 1024 * 1024)) /dev/urandom > data

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The demo server.
"$build/SSH2/quassh/demo/server/quassh-demo-server" --host-key host_rsa --authorized-keys authorized \
  --kex diffie-hellman-group14-sha1 --ciphers aes128-cbc --macs hmac-sha1 --compression none \
  > server.out 2> server.err &
pids+=($!)
for _ in $(seq 100); do [ -s server.out ] && break; sleep 0.1; done
demo_port=$(sed -n 's/^listening on //p' server.out)

# sshd, its sessions' HOME an empty folder.
mkdir -p /run/sshd && chmod 0755 /run/sshd
sshd_port=$(free_port)
cat > sshd_config <<CONFIG
Port $sshd_port
ListenAddress 127.0.0.1
HostKey $work/host_rsa
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized
UsePAM no
StrictModes no
PermitRootLogin yes
SetEnv HOME=$work/home
KexAlgorithms +diffie-hellman-group14-sha1
HostKeyAlgorithms +ssh-rsa
PubkeyAcceptedAlgorithms +ssh-rsa
Ciphers +aes128-cbc
MACs +hmac-sha1
CONFIG
/usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
pids+=($!)
for _ in $(seq 100); do [ -s sshd.pid ] && break; sleep 0.1; done
echo "[127.0.0.1]:$sshd_port $(cut -d' ' -f1,2 host_rsa.pub)" > known_hosts

engine() {
  "$build/SSH2/quassh/demo/client/quassh-demo-client" --port "$demo_port" --user test --key user_rsa \
    --host-key-file host_rsa.pub --hostkey-algos ssh-rsa --kex diffie-hellman-group14-sha1 \
    --ciphers aes128-cbc --macs hmac-sha1 --compression none cat < data > out 2> client.err
}
openssh() {
  ssh -F /dev/null -o BatchMode=yes -o UserKnownHostsFile=known_hosts -o GlobalKnownHostsFile=/dev/null \
    -o KexAlgorithms=diffie-hellman-group14-sha1 -o HostKeyAlgorithms=ssh-rsa -o PubkeyAcceptedAlgorithms=ssh-rsa \
    -o Ciphers=aes128-cbc -o MACs=hmac-sha1 -o Compression=no -i user_rsa -p "$sshd_port" -l root 127.0.0.1 cat \
    < data > out
}
timed() {
  local start end
  start=$(date +%s.%N)
  "$1"
  end=$(date +%s.%N)
  cmp -s data out || { echo "bench-ssh: $1 did not return the data whole" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

engine_times=() openssh_times=()
for run in $(seq $runs); do
  engine_times+=("$(timed engine)")
  openssh_times+=("$(timed openssh)")
  echo "run $run: engine ${engine_times[-1]} s, OpenSSH ${openssh_times[-1]} s"
done
e=$(median "${engine_times[@]}")
o=$(median "${openssh_times[@]}")
printf 'bench-ssh: %d MiB through cat, aes128-cbc, hmac-sha1, group14, no compression, %d runs each\n' "$size_mib" "$runs"
printf 'engine (demo client -> demo server) median %.2f s\n' "$e"
printf 'OpenSSH (ssh -> sshd)              median %.2f s\n' "$o"
awk -v o="$o" -v e="$e" 'BEGIN { printf "ratio OpenSSH / engine %.2f (goal >= 1.0)\n", o / e }'
