#!/usr/bin/env bash
# Takes docs/window.png, the window as it looks after choosing an input file: starts the release
# program on a virtual X server (Xvfb) with a window manager (openbox) in a copy of examples/,
# clicks "Eingabedatei wählen...", types the path of the sample into the file dialog, presses
# Enter and captures the window. Then the same on a small screen (1280x900) at
# QT_SCALE_FACTOR=2, captured as the whole screen (title bar included) into
# build/screenshots/scale2.png, to look at: the window must lie on the screen entirely.
# Needs the Debian packages xvfb, openbox, xdotool and imagemagick (for import); installs them as
# root.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  # Runs under xvfb-run: $2 the program, $3 the working folder, $4 the picture, $5 the scale
  # factor (the whole screen is captured when it is not 1).
  program="$2" work="$3" picture="$4" scale="${5:-1}"
  cd "$work"
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_SCALE_FACTOR="$scale" timeout 60 "$program" &
  pid=$!
  trap 'kill "$pid" "$wm" 2>/dev/null || true' EXIT
  window="$(xdotool search --sync --name '^Quorvelin - ' | head -n 1)"
  sleep 2
  # Inputfile sits at the top left (8, 8 pixels; 273 x 17).
  xdotool mousemove --window "$window" $((60 * scale)) $((16 * scale)) click 1
  sleep 1
  xdotool type --delay 20 "$work/beispiel.txt"
  sleep 0.5
  xdotool key Return
  xdotool mousemove --window "$window" $((700 * scale)) $((460 * scale))
  sleep 2
  if [ "$scale" = 1 ]; then
    import -window "$window" "$picture"
  else
    import -window root "$picture"
  fi
  exit 0
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
source scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" xvfb openbox xdotool imagemagick

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
[ -f build/release/CMakeCache.txt ] || cmake --preset release
cmake --build --preset release --target quorvelin

# A short, readable folder, since the window shows the input's path.
work="${TMPDIR:-/tmp}/quorvelin-beispiel"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp examples/quorvelin.ini examples/beispiel.txt "$work/"
mkdir -p "$work/sicherung"

unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$0" --inside "$root/build/release/quorvelin" "$work" "$root/docs/window.png"
echo "Written: docs/window.png"
mkdir -p build/screenshots
xvfb-run -a -s "-screen 0 1280x900x24" \
  "$0" --inside "$root/build/release/quorvelin" "$work" "$root/build/screenshots/scale2.png" 2
echo "Written: build/screenshots/scale2.png (QT_SCALE_FACTOR=2 on 1280x900)"

# The contrast of the text in the status line and the two previews (inside their frames): the
# lightest against the darkest pixel, by relative luminance; at least 4.5:1 is readable.
contrast() {
  convert docs/window.png -crop "$1" +repage -colorspace RGB -grayscale Rec709Luminance \
    -format '%[fx:(maxima+0.05)/(minima+0.05)]' info:
}
for area in "Meldung 689x11+12+356" "Inputtext 321x195+12+116" "Outputtext 321x195+380+116"; do
  set -- $area
  ratio="$(contrast "$2")"
  printf 'Contrast %-10s %5.1f:1\n' "$1" "$ratio"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || { echo "too low: $1" >&2; exit 1; }
done
