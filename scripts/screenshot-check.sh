#!/usr/bin/env bash
# Starts Typoscope as a new user would, under Xvfb, on a folder of five font
# files among other files; checks the window caption and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh typoscope
root=$(mktemp -d /tmp/typoscope-shot-XXXXXX)
trap 'rm -rf "$root"' EXIT
folder="$root/Font folder"
mkdir -p "$folder" "$root/home/.config/Korvanta/Typoscope"
fonts=/usr/share/fonts
cp "$fonts/truetype/dejavu/DejaVuSans.ttf" "$fonts/truetype/dejavu/DejaVuSerif-Bold.ttf" \
   "$fonts/truetype/liberation2/LiberationMono-Regular.ttf" "$folder/"
cp "$fonts/opentype/urw-base35/C059-Italic.otf" "$fonts/opentype/urw-base35/URWGothic-Book.otf" "$folder/"
cp "$fonts/X11/Type1/NimbusSans-Regular.pfb" "$folder/"
echo "not a font" > "$folder/readme.txt"
mkdir "$folder/sub.ttf"
cat > "$root/home/.config/Korvanta/Typoscope/Tscsettings.ini" <<INI
[MainForm]
Splash=0
[Settings]
Open=1
[Last]
Open=$folder
INI
shot="${1:-$PWD/out/typoscope-folder.png}"
mkdir -p "$(dirname "$shot")"
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  build/typoscope & pid=$!
  sleep 5
  xwininfo -root -tree > "$1/windows.txt"
  import -window root "$0"
  kill $pid; wait $pid 2>/dev/null || true
' "$shot" "$root"
expected="$folder   5 True Type font file(s) found   FREEWARE Font Manager by Korvanta"
if grep -qF "\"$expected\"" "$root/windows.txt"; then
  echo "caption ok: $expected"
else
  echo "caption missing: $expected"; grep -o '"[^"]*"' "$root/windows.txt" | sort -u | head; exit 1
fi
echo "screenshot saved to $shot"
