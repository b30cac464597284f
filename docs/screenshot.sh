#!/usr/bin/env bash
# Takes docs/window.png, the window as it looks after choosing an input file: starts the release
# program on a virtual X server (Xvfb) in a copy of examples/, clicks "Eingabedatei wählen...",
# types the path of the sample into the file dialog and captures the window.
# Needs the Debian packages xvfb, xdotool and imagemagick (for import); installs them as root.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  # Runs under xvfb-run: $2 the program, $3 the working folder, $4 the picture.
  program="$2" work="$3" picture="$4"
  cd "$work"
  timeout 60 "$program" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window="$(xdotool search --sync --name '^Quorvelin - ' | head -n 1)"
  sleep 1
  # Inputfile sits at the top left (8, 8 pixels; 273 x 17).
  xdotool mousemove --window "$window" 60 16 click 1
  sleep 1
  xdotool type --delay 20 "$work/beispiel.txt"
  # The dialog's completion list (a window of its own, named after the program) would stay on
  # screen without a window manager: close it with Escape before Return accepts the dialog.
  completion_list_shown() {
    local w
    for w in $(xdotool search --onlyvisible --class Quorvelin); do
      [ "$(xdotool getwindowname "$w")" = "Quorvelin" ] && return 0
    done
    return 1
  }
  for _ in $(seq 20); do
    if completion_list_shown; then
      xdotool key Escape
      break
    fi
    sleep 0.1
  done
  xdotool key Return
  xdotool mousemove --window "$window" 700 460
  sleep 2
  import -window "$window" "$picture"
  exit 0
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
source scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" xvfb xdotool imagemagick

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
