#!/usr/bin/env bash
# Takes docs/window-windows.png, the Windows program's window under Wine after choosing an input
# file: starts build/windows-qt/quorvelin.exe on a virtual X server (Xvfb) with a window manager
# (openbox) in a copy of examples/, clicks "Eingabedatei wählen...", types the sample's path into
# the file dialog, presses Enter and captures the window.
# Needs the Windows build with the window (scripts/test-windows or scripts/package make it) and
# the Debian packages xvfb, openbox, xdotool and imagemagick; installs them as root.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  # Runs under xvfb-run: $2 the program, $3 the working folder, $4 the picture.
  program="$2" work="$3" picture="$4"
  cd "$work"
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  timeout 120 wine "$program" &
  pid=$!
  trap 'kill "$pid" "$wm" 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
  window="$(xdotool search --sync --name '^Quorvelin - ' | head -n 1)"
  sleep 2
  # Inputfile sits at the top left.
  xdotool mousemove --window "$window" 60 16 click 1
  sleep 3
  xdotool type --delay 30 "$(winepath -w "$work/beispiel.txt")"
  sleep 0.5
  xdotool key Return
  sleep 1
  xdotool mousemove --window "$window" 700 460
  sleep 2
  import -window "$window" "$picture"
  exit 0
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
source scripts/deps.sh
need_packages "${WINDOWS_PACKAGES[@]}" xvfb openbox xdotool imagemagick
[ -f build/windows-qt/quorvelin.exe ] || {
  echo "build/windows-qt/quorvelin.exe is missing: run scripts/test-windows or scripts/package" >&2
  exit 1
}
use_wine_prefix "$root/build/windows-qt/wine"

# A short, readable folder, since the window shows the input's path.
work="${TMPDIR:-/tmp}/quorvelin-beispiel-windows"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp examples/quorvelin.ini examples/beispiel.txt "$work/"
mkdir -p "$work/sicherung"

unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$0" --inside "$root/build/windows-qt/quorvelin.exe" "$work" "$root/docs/window-windows.png"
echo "Written: docs/window-windows.png"
