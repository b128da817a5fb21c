#!/usr/bin/env bash
# make bench-ssh: 200 MiB through "cat" (aes128-cbc, hmac-sha1,
# diffie-hellman-group14-sha1, no compression), five runs of each pair, alternating:
#   demo client -> demo server          output to a file
#   demo client -> sshd                 output to a file
#   ssh -> demo server | sha256sum      output piped
# against OpenSSH with itself measured in the same run (ssh -> sshd to a file, and
# ssh -> sshd | sha256sum for the piped pair). Prints each pair's median and its ratio
# (OpenSSH's median / the pair's: 1.0 or more means as fast or faster), with the
# machine's load before and after. Machines are shared: only the ratios of one run
# count. sshd needs root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
runs=${RUNS:-5}
size_mib=200

if [ "$(id -u)" -ne 0 ]; then
  echo "bench-ssh: sshd must run as root here (it logs in root by key)" >&2
  exit 1
fi

build_for_bench bench-ssh quassh-demo-server quassh-demo-client || exit 1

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

# sshd, its sessions' HOME an empty folder; paths in double quotes, which sshd_config
# takes for words with blanks.
mkdir -p /run/sshd && chmod 0755 /run/sshd
sshd_port=$(free_port)
cat > sshd_config <<CONFIG
Port $sshd_port
ListenAddress 127.0.0.1
HostKey "$work/host_rsa"
PidFile "$work/sshd.pid"
AuthorizedKeysFile "$work/authorized"
UsePAM no
StrictModes no
PermitRootLogin yes
SetEnv "HOME=$work/home"
KexAlgorithms +diffie-hellman-group14-sha1
HostKeyAlgorithms +ssh-rsa
PubkeyAcceptedAlgorithms +ssh-rsa
Ciphers +aes128-cbc
MACs +hmac-sha1
CONFIG
/usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
pids+=($!)
for _ in $(seq 100); do [ -s sshd.pid ] && break; sleep 0.1; done
for port in "$sshd_port" "$demo_port"; do echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 host_rsa.pub)"; done > known_hosts

sum_of_data=$(sha256sum < data | cut -d' ' -f1)

demo_client() {
  "$build/SSH2/quassh/demo/client/quassh-demo-client" --port "$1" --user "$2" --key user_rsa \
    --host-key-file host_rsa.pub --hostkey-algos ssh-rsa --kex diffie-hellman-group14-sha1 \
    --ciphers aes128-cbc --macs hmac-sha1 --compression none cat < data
}
ssh_client() {
  ssh -F /dev/null -o BatchMode=yes -o UserKnownHostsFile=known_hosts -o GlobalKnownHostsFile=/dev/null \
    -o KexAlgorithms=diffie-hellman-group14-sha1 -o HostKeyAlgorithms=ssh-rsa -o PubkeyAcceptedAlgorithms=ssh-rsa \
    -o Ciphers=aes128-cbc -o MACs=hmac-sha1 -o Compression=no -i user_rsa -p "$1" -l "$2" 127.0.0.1 cat < data
}
# Each pair: its output to a file ("out") or its digest ("sum").
demo_to_demo() { demo_client "$demo_port" test > out 2> client.err; }
demo_to_sshd() { demo_client "$sshd_port" root > out 2> client.err; }
ssh_to_demo_piped() { ssh_client "$demo_port" test 2> ssh.err | sha256sum > sum; }
ssh_to_sshd() { ssh_client "$sshd_port" root > out 2> ssh.err; }
ssh_to_sshd_piped() { ssh_client "$sshd_port" root 2> ssh.err | sha256sum > sum; }

timed() {
  local start end
  rm -f out sum
  start=$(date +%s.%N)
  if ! "$1"; then
    echo "bench-ssh: $1 failed" >&2
    cat client.err ssh.err 2> /dev/null >&2
    exit 1
  fi
  end=$(date +%s.%N)
  if [ -e sum ]; then
    [ "$(cut -d' ' -f1 sum)" = "$sum_of_data" ] || { echo "bench-ssh: $1 did not return the data whole" >&2; exit 1; }
  else
    cmp -s data out || { echo "bench-ssh: $1 did not return the data whole" >&2; exit 1; }
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

pairs=(demo_to_demo demo_to_sshd ssh_to_demo_piped ssh_to_sshd ssh_to_sshd_piped)
declare -A times
load_before=$(load)
for run in $(seq "$runs"); do
  line="run $run:"
  for pair in "${pairs[@]}"; do
    t=$(timed "$pair")
    times[$pair]+="$t "
    line+=" $pair $t s,"
  done
  echo "${line%,}"
done
load_after=$(load)

declare -A medians
for pair in "${pairs[@]}"; do
  # shellcheck disable=SC2086
  medians[$pair]=$(median ${times[$pair]})
done
printf 'bench-ssh: %d MiB through cat, aes128-cbc, hmac-sha1, group14, no compression, %d runs each\n' "$size_mib" "$runs"
printf 'load average before %s, after %s (%d cores)\n' "$load_before" "$load_after" "$(nproc)"
printf '%-36s median %6.2f s\n' 'ssh -> sshd' "${medians[ssh_to_sshd]}" \
  'ssh -> sshd | sha256sum' "${medians[ssh_to_sshd_piped]}"
report() {
  awk -v name="$1" -v p="$2" -v o="$3" 'BEGIN { printf "%-36s median %6.2f s  ratio %.2f\n", name, p, o / p }'
}
report 'demo client -> demo server' "${medians[demo_to_demo]}" "${medians[ssh_to_sshd]}"
report 'demo client -> sshd' "${medians[demo_to_sshd]}" "${medians[ssh_to_sshd]}"
report 'ssh -> demo server | sha256sum' "${medians[ssh_to_demo_piped]}" "${medians[ssh_to_sshd_piped]}"
echo 'ratio: OpenSSH with itself / the pair, measured in this run (goal >= 1.0)'
