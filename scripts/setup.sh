#!/usr/bin/env bash
# Installs, by Debian package name, what the build and the tests need.
# Only missing packages are installed; a second run installs nothing. Runs started at
# once (two `make` commands on a fresh machine) take turns: each waits for the others'
# apt part and for apt's own locks, then installs what is still missing.
set -euo pipefail

packages=(
  make g++ cmake ccache pkg-config
  libgtest-dev libgmock-dev
  libcrypto++-dev lzma-dev
  python3 python3-cryptography python3-paramiko
  coreutils libc-bin
  openssh-client xz-utils openssl file liblnk-utils strace
  libcrypt-twofish-perl
  dante-server microsocks tinyproxy-bin
  openssh-server python3-asyncssh putty-tools php-cli php-seclib php-gmp libnss-wrapper
  libcairo2-dev fonts-liberation2 pngcheck python3-pil unrtf
  imagemagick
)

# The lock of setup runs, and apt's locks (the package lists, the archives, dpkg's), one
# a line, so that a path may hold blanks; the tests of this script name their own.
setup_lock=${QUARVEL_SETUP_LOCK:-/tmp/quarvel-setup.lock}
mapfile -t apt_locks <<<"${QUARVEL_APT_LOCKS:-/var/lib/apt/lists/lock
/var/cache/apt/archives/lock
/var/lib/dpkg/lock-frontend
/var/lib/dpkg/lock}"
wait_seconds=${QUARVEL_SETUP_WAIT:-1800}

missing=()
find_missing() {
  local -A installed=()
  local name state
  # One query for all: "<package> <want> <error> <state>" per known package.
  while read -r name _ _ state; do
    if [ "$state" = installed ]; then installed[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
  missing=()
  for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
}

# The process holding a lock (fcntl, as apt and dpkg take them) on the file, from
# /proc/locks; nothing when the file is free or missing.
lock_holder() {
  local dev ino id
  read -r dev ino < <(stat -L -c '%d %i' "$1" 2>/dev/null) || return 0
  id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")
  awk -v id="$id" '{ for (i = 1; i < NF; i++) if ($i == id) { print $(i - 1); exit } }' /proc/locks
}

# Waits until none of apt's locks is held, saying once for which.
wait_for_apt() {
  local waited=0 said="" lock holder busy
  while :; do
    busy=""
    for lock in "${apt_locks[@]}"; do
      holder=$(lock_holder "$lock")
      if [ -n "$holder" ]; then
        busy="$lock, held by process $holder $(cat "/proc/$holder/comm" 2>/dev/null || true)"
        break
      fi
    done
    [ -z "$busy" ] && return 0
    if [ "$busy" != "$said" ]; then
      echo "setup: waiting for apt: $busy" >&2
      said=$busy
    fi
    if [ "$waited" -ge "$wait_seconds" ]; then
      echo "setup: gave up after ${wait_seconds} s: $busy" >&2
      exit 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

exec 9>>"$setup_lock"
if ! flock -n 9; then
  echo "setup: waiting for another setup run" >&2
  flock -w "$wait_seconds" 9 || {
    echo "setup: gave up after ${wait_seconds} s waiting for another setup run ($setup_lock)" >&2
    exit 1
  }
fi
find_missing  # what the run before this one installed is there now
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# A process outside setup (an unattended upgrade) may take apt's locks between the
# wait and the call: apt-get then fails at once, and the step waits again.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_step() {
  local tries=0 status
  while :; do
    wait_for_apt
    status=0
    $SUDO apt-get -o DPkg::Lock::Timeout=900 "$@" 2>"$errors" || status=$?
    cat "$errors" >&2
    if [ "$status" -eq 0 ]; then
      return 0
    fi
    tries=$((tries + 1))
    if ! grep -q 'Could not get lock' "$errors" || [ "$tries" -ge 5 ]; then
      return "$status"
    fi
    echo "setup: apt-get $1 found apt busy; waiting again" >&2
  done
}
apt_step update -qq
apt_step install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
