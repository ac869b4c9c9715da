#!/usr/bin/env bash
# The outside viewers as a new user meets them, under Xvfb with a session bus
# of its own: in a folder of DejaVu copies with the caret on "DejaVu Serif
# Bold", "Open > Character Map" starts typoscope-charmap on that face; then
# the font viewer on a Type 1 pair. Window titles are checked and screenshots
# saved for a person to look at.
# Usage: viewers-check.sh [--no-build] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/check-start.sh "" "$@"
bin="${TYPOSCOPE_BIN:-$PWD/build}"
root=$(mktemp -d /tmp/typoscope-viewers-XXXXXX)
trap 'rm -rf "$root"' EXIT

folder="$root/DejaVu copies"
mkdir -p "$folder"
for f in DejaVuSans.ttf DejaVuSerif.ttf DejaVuSerif-Bold.ttf DejaVuSansMono.ttf; do
  cp "/usr/share/fonts/truetype/dejavu/$f" "$folder/"
done
home="$root/home"
mkdir -p "$home/.config/Korvanta/Typoscope"
printf '[MainForm]\nSplash=0\nFormVersion=0\nShowCmd=1\nNormPos=0,0,1280,900\n' \
  > "$home/.config/Korvanta/Typoscope/Tscsettings.ini"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$root"
xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x900x24" dbus-run-session -- bash -c '
  set -u
  bin="$0"; out="$1"; folder="$2"
  waitfor() { for _ in $(seq 60); do xdotool search --name "$1" >/dev/null 2>&1 && return 0; sleep 0.5; done; return 1; }
  status=0
  "$bin/typoscope" "$folder/DejaVuSerif-Bold.ttf" & main=$!
  waitfor "DejaVu copies" || { echo "the main window did not appear" >&2; exit 1; }
  # Another program whose title holds the words: it must survive the command.
  xmessage -geometry +600+600 -title "Character Map notes (unsaved)" "not ours" & other=$!
  waitfor "Character Map notes" || { echo "xmessage did not start" >&2; status=1; }
  sleep 2
  window=$(xdotool search --name "DejaVu copies" | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # "Open" is the second menu of the menu bar; "Character Map" its last item.
  xdotool mousemove --window "$window" 52 12 click 1
  sleep 1
  import -window root "$out/viewers-open-menu.png"
  xdotool mousemove --window "$window" 110 98 click 1
  if ! waitfor " - Character Map"; then echo "no Character Map window" >&2; kill $main $other; exit 1; fi
  sleep 2
  xwininfo -root -tree > "$out/viewers-charmap.windows"
  import -window root "$out/viewers-charmap.png"
  grep -q "\"DejaVu Serif Bold - Character Map\"" "$out/viewers-charmap.windows" ||
    { echo "the character map does not show DejaVu Serif Bold:" >&2; grep -o "\"[^\"]*Character Map\"" "$out/viewers-charmap.windows" >&2; status=1; }
  kill -0 $other 2>/dev/null || { echo "another program'"'"'s window was closed" >&2; status=1; }
  # "Open > Windows Sample": the font viewer on the caret entry.
  for w in $(xdotool search --name " - Character Map"); do xdotool windowclose "$w" 2>/dev/null || true; done
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 52 12 click 1
  sleep 1
  xdotool mousemove --window "$window" 110 52 click 1
  if waitfor "DejaVu Serif Bold - Font Viewer"; then
    sleep 2
    import -window root "$out/viewers-fontview.png"
  else
    echo "no font viewer window" >&2; status=1
  fi
  for w in $(xdotool search --name " - Character Map|Font Viewer"); do xdotool windowclose "$w" 2>/dev/null || true; done
  kill $main $other 2>/dev/null; wait $main 2>/dev/null
  exit $status
' "$bin" "$out" "$folder"
echo "screenshots saved in $out (viewers-*.png)"
