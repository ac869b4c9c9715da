#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the screenshot need.
# Checks first, so a machine that has everything pays only for dpkg-query.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils imagemagick xdotool dbus-daemon fontconfig
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-urw-base35
  librsvg2-bin desktop-file-utils appstream xdg-utils libglib2.0-bin shared-mime-info dpkg-dev file
)
# The fuzz target (fuzz/README.md) needs clang and its libFuzzer runtime.
if [ "${TYPOSCOPE_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
