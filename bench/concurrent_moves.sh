#!/usr/bin/env bash
# Two runs at once that move files into one huge folder, against one run:
# each run moves FILES pictures (default 500) from a folder of its own into
# a destination that holds BIG entries (default 200,000). Paired rounds
# (one run, then two at once, A B A B ...), the moved files put back before
# each round (not timed); prints the medians of the wall times (spawn of
# the first run to the end of the last) and of the per-round ratios.
#
#   bench/concurrent_moves.sh PRUVO [--rounds N] [--files N] [--big N] [--data DIR]
#
# PRUVO is the binary to measure. DIR (default $TMPDIR/pruvo-concurrent-moves)
# is made afresh. Not part of the test suite.
set -euo pipefail

pruvo=$(realpath "$1")
shift
rounds=7
files=500
big=200000
data="${TMPDIR:-/tmp}/pruvo-concurrent-moves"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift ;;
    --files) files="$2"; shift ;;
    --big) big="$2"; shift ;;
    --data) data="$2"; shift ;;
    *) echo "usage: bench/concurrent_moves.sh PRUVO [--rounds N] [--files N] [--big N] [--data DIR]" >&2; exit 2 ;;
  esac
  shift
done

rm -rf "$data"
mkdir -p "$data/DEST" "$data/S1" "$data/S2"
python3 - "$data" "$files" "$big" <<'EOF'
import os, sys
data, files, big = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# 640x480, 256 colours: every picture is sorted by /S.
svga = b"GIF89a" + bytes([0x80, 0x02, 0xE0, 0x01, 0xF7, 0, 0])
for i in range(big):
    open(os.path.join(data, "DEST", "D%07d.GIF" % i), "wb").close()
for folder, letter in (("S1", "A"), ("S2", "B")):
    for i in range(files):
        with open(os.path.join(data, folder, "%s%07d.GIF" % (letter, i)), "wb") as picture:
            picture.write(svga)
EOF
head -c $((files + 10)) /dev/zero | tr '\0' 'y' >"$data/keys"

run() {  # run FOLDER: one sort of FOLDER into DEST
  PRUVO_DRIVES="D=$data" "$pruvo" "D:\\$1\\*.GIF" '/S:D:\DEST\' <"$data/keys" >/dev/null 2>&1
}
put_back() {
  (cd "$data/DEST" && find . -maxdepth 1 -name 'A*.GIF' -exec mv -t ../S1 {} + &&
    find . -maxdepth 1 -name 'B*.GIF' -exec mv -t ../S2 {} +)
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

one=()
two=()
for round in $(seq 0 "$rounds"); do
  put_back
  start=$(now_ms)
  run S1
  one_ms=$(($(now_ms) - start))
  put_back
  start=$(now_ms)
  run S1 &
  run S2 &
  wait
  two_ms=$(($(now_ms) - start))
  [ "$(find "$data/DEST" -maxdepth 1 -name '[AB]*.GIF' | wc -l)" -eq $((2 * files)) ] ||
    { echo "round $round: not every file was moved" >&2; exit 1; }
  # Round 0 warms the caches and is not counted.
  [ "$round" -eq 0 ] && continue
  one+=("$one_ms")
  two+=("$two_ms")
done
python3 - "${one[*]}" "${two[*]}" <<'EOF'
import statistics, sys
one = [int(x) for x in sys.argv[1].split()]
two = [int(x) for x in sys.argv[2].split()]
print("one run   ms: %s  median %.0f" % (one, statistics.median(one)))
print("two runs  ms: %s  median %.0f" % (two, statistics.median(two)))
print("two / one: median of ratios %.2f" % statistics.median(t / o for t, o in zip(two, one)))
EOF
rm -rf "$data"
