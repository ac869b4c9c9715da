#!/usr/bin/env bash
# Sets up, builds and starts Typoscope. Without a display it starts the
# program under Xvfb, waits for its window, saves a screenshot and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh typoscope
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/typoscope
fi
shot="${SCREENSHOT:-$PWD/out/typoscope.png}"
mkdir -p "$(dirname "$shot")"
xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1280x800x24" bash -c '
  build/typoscope & pid=$!
  sleep "${SCREENSHOT_DELAY:-6}"
  import -window root "$0"
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
' "$shot"
echo "No display: ran Typoscope under Xvfb; screenshot saved to $shot"
