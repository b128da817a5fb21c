#!/usr/bin/env bash
# Installs, by Debian package name, what the build and the tests need.
# Only missing packages are installed; a second run installs nothing.
set -euo pipefail

packages=(
  make g++ cmake ccache pkg-config
  libgtest-dev libgmock-dev
  libcrypto++-dev lzma-dev
  python3 python3-cryptography python3-paramiko
  coreutils libc-bin
  openssh-client xz-utils openssl file liblnk-utils
  libcrypt-twofish-perl
  dante-server microsocks tinyproxy-bin
  openssh-server python3-asyncssh putty-tools php-cli php-seclib php-gmp
  libcairo2-dev fonts-dejavu-core pngcheck python3-pil unrtf
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
