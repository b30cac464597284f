#!/usr/bin/env bash
# What it costs that a run's files reach the disk before they take their names, in one run of
# this script on the disk of the temporary folder ($TMPDIR, else /tmp; a memory file system there
# measures nothing):
#   - 1,000 small files in one batch call (bench/many_files.sh): milliseconds per file, which
#     should stay under 3;
#   - one file of 1 GiB converted by the bench driver, against two plain copies of it each
#     flushed (dd bs=1M conv=fsync, to A and then to B): the ratio, which should stay within 1.2.
#
#   bench/durable.sh [--build DIR] [--mib N] [--runs R]
#
#   --build DIR  release build holding quorvelin, quorvelin-bench and quorvelin-bench-gen
#                (default: $QUORVELIN_BUILD, else build/release)
#   --mib N      size of the big file in MiB (default 1024)
#   --runs R     timings of each, the best counts (default 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVELIN_BUILD:-$root/build/release}"
mib=1024
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" 2>/dev/null && pwd || echo "$build")"
for tool in quorvelin quorvelin-bench quorvelin-bench-gen; do
  [ -x "$build/$tool" ] || { echo "no $tool in $build (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
done

"$root/bench/many_files.sh" --build "$build" --files 1000 --runs "$runs"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvelin-durable.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/quorvelin-bench-gen" lf80 "$mib" "$work/in.txt" > /dev/null
sync

now() { date +%s%N; }
best_run=""
best_copies=""
for _ in $(seq 1 "$runs"); do
  rm -f "$work/A" "$work/B" "$work/aus.txt" "$work/sicher.txt"
  sync
  start=$(now)
  dd if="$work/in.txt" of="$work/A" bs=1M conv=fsync status=none
  dd if="$work/in.txt" of="$work/B" bs=1M conv=fsync status=none
  copies=$(( ($(now) - start) / 1000000 ))
  rm -f "$work/A" "$work/B"
  sync
  start=$(now)
  "$build/quorvelin-bench" "$work/in.txt" "$work/aus.txt" "$work/sicher.txt" > /dev/null
  run=$(( ($(now) - start) / 1000000 ))
  if [ -z "$best_run" ] || [ "$run" -lt "$best_run" ]; then best_run="$run"; fi
  if [ -z "$best_copies" ] || [ "$copies" -lt "$best_copies" ]; then best_copies="$copies"; fi
done
awk -v mib="$mib" -v run="$best_run" -v copies="$best_copies" 'BEGIN {
  printf "%d MiB: run with output and backup %d ms, two copies each flushed %d ms, ratio %.2f\n",
    mib, run, copies, run / copies }'
