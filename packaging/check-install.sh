#!/usr/bin/env bash
# Checks of the installed program, run by CTest on an install into a
# temporary DESTDIR (prefix /usr, as the Debian package has it).
# Usage: check-install.sh files|validate|manpage|folder-default BUILD_DIR PROGRAM
set -euo pipefail
what="$1" build="$2" program="$3"
here="$(cd "$(dirname "$0")" && pwd)"
id=com.korvanta.Typoscope
root=$(mktemp -d /tmp/typoscope-install-XXXXXX)
trap 'rm -rf "$root"' EXIT
dest="$root/dest"
DESTDIR="$dest" cmake --install "$build" --prefix /usr > "$root/install.log"
apps="$dest/usr/share/applications"

case "$what" in
files)
  expected=(
    usr/bin/typoscope
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/typoscope.1.gz
    usr/bin/typoscope-charmap
    usr/bin/typoscope-fontview
    usr/share/man/man1/typoscope-charmap.1.gz
    usr/share/man/man1/typoscope-fontview.1.gz
    "usr/share/applications/$id.FontView.desktop"
  )
  for size in 16 22 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
  status=0
  for f in "${expected[@]}"; do
    [ -s "$dest/$f" ] || { echo "missing: /$f"; status=1; }
  done
  for size in 16 48 256; do
    f="$dest/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    file "$f" | grep -q "PNG image data, $size x $size" || { echo "not a ${size}px PNG: $(file "$f")"; status=1; }
  done
  # Nothing lands outside the prefix.
  stray=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name usr)
  [ -z "$stray" ] || { echo "installed outside /usr: $stray"; status=1; }
  "$dest/usr/bin/typoscope" --version | grep -qx "Typoscope 3.0.1" || { echo "installed program: wrong --version"; status=1; }
  gzip -dc "$dest/usr/share/man/man1/typoscope.1.gz" | cmp -s - "$here/typoscope.1" || { echo "man page differs"; status=1; }
  for helper in typoscope-charmap typoscope-fontview; do
    "$dest/usr/bin/$helper" --version | grep -qx "$helper 3.0.1" || { echo "installed $helper: wrong --version"; status=1; }
  done
  exit $status
  ;;
validate)
  desktop-file-validate "$apps"/*.desktop
  # The font viewer's entry is installed with its program; it is checked now.
  desktop-file-validate "$here/$id.FontView.desktop"
  appstreamcli validate --no-net "$dest/usr/share/metainfo/$id.metainfo.xml"
  ;;
manpage)
  # Every sentence of --help stands in the manual page (roff markup aside).
  man_text=$(sed -e '/^\.[A-Z][A-Z]* *$/d' -e 's/^\.\(B\|I\|BR\|IR\|TP\|PP\|SH\|TH\) *//' \
                 -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/" *"//g' -e 's/"//g' "$here/typoscope.1" | tr -s ' \n' '  ')
  "$program" --help | awk '
    function flush() { if (entry != "") print entry; entry = "" }
    /^Usage:/ || /^[A-Za-z]+:$/ { flush(); next }
    /^$/ { flush(); next }
    /^  [^ ]/ { flush(); line = $0; sub(/^  [^ ].*[^ ]  +/, "", line); entry = line; next }
    /^   / { line = $0; sub(/^ +/, "", line); entry = entry " " line; next }
    { entry = (entry == "" ? $0 : entry " " $0) }
    END { flush() }' > "$root/help-sentences"
  [ -s "$root/help-sentences" ] || { echo "no help text"; exit 1; }
  status=0
  while IFS= read -r sentence; do
    grep -qF -- "$sentence" <<< "$man_text" || { echo "not in the manual page: $sentence"; status=1; }
  done < "$root/help-sentences"
  grep -qF "typoscope [options] [FOLDER | FONTFILE...]" <<< "$man_text" || { echo "synopsis differs"; status=1; }
  exit $status
  ;;
folder-default)
  # A desktop with one file manager for folders and no font viewer. The
  # manager's name sorts after ours: with no default in mimeapps.list, the
  # first entry of the desktop database would win.
  data="$root/data" config="$root/config"
  mkdir -p "$data/applications" "$config"
  printf '[Desktop Entry]\nType=Application\nName=Files\nExec=true %%U\nMimeType=inode/directory;\n' \
    > "$data/applications/org.gnome.Nautilus.desktop"
  query() {
    env -i PATH="$PATH" HOME="$root" XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" \
      XDG_CONFIG_HOME="$config" XDG_CONFIG_DIRS="$config" xdg-mime query default "$1"
  }
  gio_default() {
    env -i PATH="$PATH" HOME="$root" XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" \
      XDG_CONFIG_HOME="$config" XDG_CONFIG_DIRS="$config" gio mime "$1" | awk 'NR == 1'
  }
  update-desktop-database "$data/applications"
  before=$(query inode/directory) gio_before=$(gio_default inode/directory)
  cp "$apps"/*.desktop "$data/applications/"
  update-desktop-database "$data/applications"
  after=$(query inode/directory) gio_after=$(gio_default inode/directory)
  status=0
  [ "$before" = org.gnome.Nautilus.desktop ] || { echo "test desktop broken: default was '$before'"; status=1; }
  [ "$after" = "$before" ] || { echo "xdg-mime: folder default changed from '$before' to '$after'"; status=1; }
  [ "$gio_after" = "$gio_before" ] || { echo "gio: '$gio_before' became '$gio_after'"; status=1; }
  # The font types are offered to us (and one of our two entries, the program
  # or its font viewer, is their handler when alone).
  for type in font/ttf font/otf font/collection application/x-font-type1; do
    case "$(query "$type")" in
    "$id.desktop" | "$id.FontView.desktop") ;;
    *) echo "$type: default is '$(query "$type")'"; status=1 ;;
    esac
  done
  exit $status
  ;;
*)
  echo "unknown check: $what" >&2; exit 2
  ;;
esac
