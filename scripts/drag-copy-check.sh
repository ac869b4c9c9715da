#!/usr/bin/env bash
# A real mouse drag under Xvfb, as a new user would make it: three entries of
# the samples list (large files, so the progress dialog stays up) are selected
# and dragged onto a sibling folder in the tree, where a file of the same name
# as one of them already waits. Checks that the other two were copied whole,
# that the waiting file is unchanged and that the progress dialog was shown;
# saves a screenshot taken while it was up.
# Usage: drag-copy-check.sh [--no-build] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/check-start.sh "typoscope" "$@"
program="${TYPOSCOPE_PROGRAM:-$PWD/build/typoscope}"
# Under /var/tmp, whose few siblings keep the folders in the tree's first screen.
root=$(mktemp -d /var/tmp/typoscope-drag-XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/fonts/dst" "$root/fonts/src" "$root/home/.config/Korvanta/Typoscope"
for name in b c d; do head -c 300M /dev/urandom > "$root/fonts/src/$name-big.ttf"; done
echo existing > "$root/fonts/dst/c-big.ttf"
printf '[MainForm]\nSplash=0\nFormVersion=0\nShowCmd=1\nNormPos=0,0,1280,900\n[Settings]\nOpen=1\n[Last]\nOpen=%s\n' \
  "$root/fonts/src" > "$root/home/.config/Korvanta/Typoscope/Tscsettings.ini"

HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
XDG_RUNTIME_DIR="$root" xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x900x24" bash -c '
  set -euo pipefail
  [ -z "${TRACE:-}" ] || set -x
  program=$1 out=$2 src=$3
  "$program" & pid=$!
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -qF "$src   3 " && break
    sleep 0.5
  done
  sleep 1.5
  # The selected folder is the highlighted row of the tree (a strip at its
  # right side); its sibling "dst" sorts just above it.
  import -window root "$out/drag-before.png"
  read -r top bottom < <(convert "$out/drag-before.png" -crop 50x900+150+0 txt:- |
    awk -F"[,:]" "/#(2[0-9A-F]|3[0-9A-F])[0-9A-F][0-9A-F](B|C|D)[0-9A-F]/ {print \$2}" | sort -n | sed -n "1p;\$p" | tr "\n" " ") || true
  [ -n "${top:-}" ] || { echo "the selected folder is not on the tree'"'"'s first screen" >&2; exit 1; }
  row=$((bottom - top + 1)); target_y=$((top - row / 2 - 1))
  # Three entries: the first, then two more with the keys; the drag starts on
  # a selected entry, which keeps the selection.
  xdotool mousemove 500 30 click 1; sleep 0.3
  xdotool key shift+Down shift+Down; sleep 0.3
  xdotool mousemove 500 30 mousedown 1; sleep 0.2
  for step in 1 2 3 4 5 6; do xdotool mousemove_relative -- -40 10; sleep 0.1; done
  for y in 200 $((target_y - 20)) $target_y; do xdotool mousemove 100 $y; sleep 0.2; done
  xdotool mouseup 1
  shown=0
  for _ in $(seq 40); do
    if xwininfo -root -tree | grep -F "\"Copy font files: 3  fonts selected\"" | grep -qv "1x1+"; then
      xdotool search --onlyvisible --name "Copy font files" >/dev/null && { shown=1; import -window root "$out/drag-dialog.png"; break; }
    fi
    sleep 0.1
  done
  for _ in $(seq 120); do
    xdotool search --onlyvisible --name "Copy font files" >/dev/null || break
    sleep 0.5
  done
  import -window root "$out/drag-after.png"
  kill $pid; wait $pid 2>/dev/null || true
  [ $shown = 1 ] || { echo "the progress dialog was not seen" >&2; exit 1; }
' _ "$program" "$out" "$root/fonts/src"

failed=0
for name in b d; do
  cmp -s "$root/fonts/src/$name-big.ttf" "$root/fonts/dst/$name-big.ttf" || { echo "$name-big.ttf not copied whole"; failed=1; }
done
[ "$(cat "$root/fonts/dst/c-big.ttf")" = existing ] || { echo "the existing c-big.ttf was changed"; failed=1; }
[ "$(ls -A "$root/fonts/dst" | wc -l)" = 3 ] || { echo "unexpected files in the target: $(ls -A "$root/fonts/dst")"; failed=1; }
echo "screenshots saved to $out/drag-before.png, drag-dialog.png, drag-after.png"
[ $failed = 0 ] && echo "drag copy ok"
exit $failed
