#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need,
# when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 clang
  libgtk-3-dev libwebkit2gtk-4.1-dev libboost1.81-dev libicu-dev libbrotli-dev
  libgtest-dev libbenchmark-dev libx11-dev
  xvfb xauth xdotool imagemagick procps dbus-daemon at-spi2-core openbox locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
