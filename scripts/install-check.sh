#!/usr/bin/env bash
# "Install font" as a new user would, under Xvfb: a folder holding one font
# this machine does not have, Font > Install font, Yes. Saves a screenshot
# before and after, and checks that fc-list, started afterwards, lists it.
# The machine's fonts are Liberation only (a private fontconfig file), so
# DejaVu Sans plays the new font.
# Usage: install-check.sh [--no-build] [output folder]   (needs xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/check-start.sh "typoscope" "$@"
program="${TYPOSCOPE_PROGRAM:-$PWD/build/typoscope}"
root=$(mktemp -d /tmp/typoscope-install-XXXXXX)
trap 'rm -rf "$root"' EXIT
home="$root/home"
folder="$root/New fonts"
mkdir -p "$home/.config/Korvanta/Typoscope" "$home/.local/share/fonts" "$folder" "$root/runtime"
chmod 700 "$root/runtime"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$folder/"
cat > "$root/fonts.conf" <<CONF
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir><dir>$home/.local/share/fonts</dir>
<cachedir>$root/fc-cache</cachedir></fontconfig>
CONF
printf '[MainForm]\nSplash=0\nFormVersion=0\nShowCmd=1\nNormPos=0,0,1280,900\n[Settings]\nOpen=1\n[Last]\nOpen=%s\n' "$folder" \
  > "$home/.config/Korvanta/Typoscope/Tscsettings.ini"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_RUNTIME_DIR="$root/runtime" FONTCONFIG_FILE="$root/fonts.conf"
unset XDG_CACHE_HOME
# A random first display number: other programs on the machine may start
# Xvfb at the same moment, and -a alone races them for :99.
xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x900x24" bash -c '
  "$0" & pid=$!
  for _ in $(seq 60); do
    xdotool search --name "^$2   " >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 1.5
  import -window root "$1/install-before.png"
  window=$(xdotool search --name "^$2   " | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # The menu bar: File, Open, Font, ...; "Font" is the third title.
  read -r x y < <(xdotool getwindowgeometry "$window" | awk "/Position/ {split(\$2, p, \",\"); print p[1], p[2]}")
  xdotool mousemove $((x + 95)) $((y + 10)) click 1
  sleep 0.7
  import -window root "$1/install-menu.png"
  xdotool key Down Return
  sleep 1
  import -window root "$1/install-question.png"
  xdotool key Return
  sleep 1.5
  import -window root "$1/install-after.png"
  kill $pid; wait $pid 2>/dev/null || true
' "$program" "$out" "$folder"
echo "screenshots saved to $out/install-{before,menu,question,after}.png"
# Red pixels in the first entry's label line: none before, the red
# "Installed Already" label after.
red() {
  convert "$1" -crop 700x16+212+16 +repage -fuzz 25% -fill black +opaque red -fill white -opaque red \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
before=$(red "$out/install-before.png")
after=$(red "$out/install-after.png")
if [ "$before" -ne 0 ] || [ "$after" -lt 100 ]; then
  echo "the label did not turn red: $before red pixels before, $after after"; exit 1
fi
echo "the label turned red at once ($after red pixels)"
ls -l "$home/.local/share/fonts"
if fc-list --format='%{file}\n' | grep -qx "$home/.local/share/fonts/DejaVuSans.ttf"; then
  echo "fc-list (a new process) lists the installed font"
else
  echo "fc-list does not list the installed font"; exit 1
fi
