#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need; only what is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config git
  qtbase5-dev libqt5opengl5-dev
  libfreetype-dev libimgui-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev gemmi-dev
  xvfb xauth xdotool libgl1-mesa-dri libgl1-mesa-dev mesa-utils fonts-dejavu-core
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
