#!/usr/bin/env bash
# Per-file cost of a batch call with many small files: one call of the program on a folder of
# N files of about 1 kB each (bare LF lines), on Qt's offscreen platform.
#
#   bench/many_files.sh [--build DIR] [--files N] [--runs R] [--template NAME]
#
#   --build DIR      build folder holding the program quorvelin (default: $QUORVELIN_BUILD, else
#                    build/release)
#   --files N        number of files (default 1000)
#   --runs R         timed calls, the best counts (default 3)
#   --template NAME  the backups' name in their folder, as Backpfad gives it (default
#                    %%NAME%%_%%DAT%%.txt; sicher_%%DAT%%.txt gives every file of a second the
#                    same backup name, which the numbering " (2)", " (3)", ... keeps apart)
#
# Prints the best wall time of one call and the milliseconds per file, and checks that every
# file was converted (exit status 0, N output lines, N outputs and N backups).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVELIN_BUILD:-$root/build/release}"
files=1000
runs=3
template='%%NAME%%_%%DAT%%.txt'
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --template) template="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" 2>/dev/null && pwd || echo "$build")"
program="$build/quorvelin"
[ -x "$program" ] || { echo "no program at $program (cmake --preset release && cmake --build --preset release --target quorvelin)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvelin-many.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/eingang" "$work/sicher"
printf 'Backpfad=%s/sicher/%s\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n' "$work" "$template" > "$work/quorvelin.ini"
line='Zeile mit etwas Text, wie ein Export sie schreibt: 0123456789 abcdefghij'
content=""
for _ in $(seq 1 14); do content+="$line"$'\n'; done
for i in $(seq -w 1 "$files"); do printf '%s' "$content" > "$work/eingang/datei_$i.txt"; done
bytes="$(stat -c %s "$work/eingang/datei_$(seq -w 1 "$files" | head -1).txt")"

best=""
for _ in $(seq 1 "$runs"); do
  find "$work/eingang" -name '*_Out.txt' -delete
  find "$work/sicher" -type f -delete
  start=$(date +%s%N)
  status=0
  (cd "$work" && QT_QPA_PLATFORM=offscreen "$program" "$work/eingang" > "$work/out.txt" 2> "$work/err.txt") || status=$?
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  if [ "$status" -ne 0 ] || [ "$(wc -l < "$work/out.txt")" -ne "$files" ] ||
     [ "$(find "$work/eingang" -name '*_Out.txt' | wc -l)" -ne "$files" ] ||
     [ "$(ls "$work"/sicher | wc -l)" -ne "$files" ]; then
    echo "the call did not convert every file (status $status)" >&2
    head -5 "$work/out.txt" "$work/err.txt" >&2
    exit 1
  fi
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best="$ms"; fi
done
awk -v n="$files" -v ms="$best" -v b="$bytes" -v t="$template" 'BEGIN {
  printf "%d files of %d bytes in one call (backups %s): %d ms, %.2f ms per file\n", n, b, t, ms,
    ms / n }'
