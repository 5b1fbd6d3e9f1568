#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillon need. Does nothing
# when they are all present already.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3
  libgtest-dev libgmock-dev
  libsdl2-dev libz80ex-dev libcapstone-dev libunwind-dev libdw-dev libiberty-dev zlib1g-dev
  binutils-m68k-linux-gnu gcc-m68k-linux-gnu z80asm
  ffmpeg faketime imagemagick xvfb xauth
  linux-perf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
