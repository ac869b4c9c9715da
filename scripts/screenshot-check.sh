#!/usr/bin/env bash
# Starts Typoscope as a new user would, under Xvfb, and saves screenshots:
#  1. a folder of five font files among other files (the caption is checked);
#  2. /usr/share/fonts/truetype/dejavu, where the system's fonts are installed;
#  3. a copy of that folder outside every font folder.
# Usage: screenshot-check.sh [--no-build] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/check-start.sh "typoscope" "$@"
program="${TYPOSCOPE_PROGRAM:-$PWD/build/typoscope}"
root=$(mktemp -d /tmp/typoscope-shot-XXXXXX)
trap 'rm -rf "$root"' EXIT

# Starts the program for a new user whose last folder is $1; saves $2.png and the window list.
shoot() {
  local folder="$1" name="$2" home="$root/home-$2"
  mkdir -p "$home/.config/Korvanta/Typoscope"
  # A stored placement that fills the screen: Xvfb has no window manager to maximise.
  printf '[MainForm]\nSplash=0\nFormVersion=0\nShowCmd=1\nNormPos=0,0,1280,900\n[Settings]\nOpen=1\n[Last]\nOpen=%s\n' "$folder" \
    > "$home/.config/Korvanta/Typoscope/Tscsettings.ini"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_RUNTIME_DIR="$root" xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x900x24" bash -c '
    "$0" & pid=$!
    # Wait for the caption the folder scan sets (up to 30 s on a busy machine),
    # then give the list a moment to paint.
    for _ in $(seq 60); do
      xwininfo -root -tree > "$1.windows" 2>/dev/null || true
      grep -qF "$2   " "$1.windows" && break
      sleep 0.5
    done
    sleep 1.5
    import -window root "$1.png"
    if ! kill $pid 2>/dev/null; then
      wait $pid; echo "typoscope ended on its own (status $?) before the screenshot of $1" >&2
      exit 1
    fi
    wait $pid 2>/dev/null || true
  ' "$program" "$out/$name" "$folder" || failed=1
  echo "screenshot saved to $out/$name.png"
}

folder="$root/Font folder"
mkdir -p "$folder/sub.ttf"
fonts=/usr/share/fonts
cp "$fonts/truetype/dejavu/DejaVuSans.ttf" "$fonts/truetype/dejavu/DejaVuSerif-Bold.ttf" \
   "$fonts/truetype/liberation2/LiberationMono-Regular.ttf" \
   "$fonts/opentype/urw-base35/C059-Italic.otf" "$fonts/opentype/urw-base35/URWGothic-Book.otf" \
   "$fonts/X11/Type1/NimbusSans-Regular.pfb" "$folder/"
echo "not a font" > "$folder/readme.txt"
shoot "$folder" five-files
expected="$folder   5 True Type font file(s) found   FREEWARE Font Manager by Korvanta"
if ! grep -qF "\"$expected\"" "$out/five-files.windows"; then
  echo "caption missing: $expected"; grep -o '"[^"]*"' "$out/five-files.windows" | sort -u | head; exit 1
fi
echo "caption ok: $expected"

shoot "$fonts/truetype/dejavu" dejavu-installed
cp -r "$fonts/truetype/dejavu" "$root/dejavu-copy"
shoot "$root/dejavu-copy" dejavu-copy
exit "${failed:-0}"
