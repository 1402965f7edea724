#!/usr/bin/env bash
# Profiles pruvo on the benchmark's files: callgrind (instructions, which are
# repeatable) at 10,000 and 100,000 files, plain, with /U, with every file
# moved and with long names, the floor beside it; and strace -c for the
# system calls per file, the scan shown on a terminal included. Run bench/run.sh first (it builds build-bench/pruvo
# and the files).
#
#   bench/profile.sh [--data DIR]
#
# Writes build-bench/profile/: NAME.out (callgrind), NAME.inclusive.txt and
# NAME.self.txt (callgrind_annotate; plain, long and case-pair names),
# NAME.strace.txt, syscall-costs.txt
# (bench/syscall_costs.c: single system calls in a loop), and growth.txt (the
# functions whose own cost grows by more than 11 times from 10,000 to
# 100,000 files). bench/PROFILE.md is written by hand from these.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
data="$build/bench-files"
[ "${1:-}" = --data ] && data="$2"
out="$build/profile"
keys="$data/keys"

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
command -v strace >/dev/null || missing+=(strace)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
for needed in "$build/pruvo" "$build/floor" "$keys" "$data/upper-100000"; do
  [ -e "$needed" ] || { echo "missing $needed: run bench/run.sh first" >&2; exit 2; }
done
mkdir -p "$out"

# NAME DRIVE-ROOT ARGS...: one pruvo run under callgrind and its summaries.
profile_pruvo() {
  local name="$1" root="$2"
  shift 2
  echo "== callgrind $name"
  env -u PRUVO PRUVO_DRIVES="D=$root" valgrind --tool=callgrind --callgrind-out-file="$out/$name.out" \
    "$build/pruvo" "$@" <"$keys" >/dev/null 2>"$out/$name.valgrind.txt"
  callgrind_annotate --inclusive=yes --threshold=100 "$out/$name.out" >"$out/$name.inclusive.txt"
  callgrind_annotate --threshold=100 "$out/$name.out" >"$out/$name.self.txt"
}

# Moves the files of a move benchmark back where they started.
move_back() {
  find "$1/DST" -maxdepth 1 -type f -exec mv -t "$1/SRC" {} +
}

for n in 10000 100000; do
  profile_pruvo "plain-$n" "$data/upper-$n" 'D:\*.GIF'
  profile_pruvo "long-$n" "$data/long-$n" 'D:\*.GIF'
done
for n in 10000 100000; do
  if [ -d "$data/pairs-$n" ]; then profile_pruvo "pairs-$n" "$data/pairs-$n" 'D:\*.GIF'; fi
done
profile_pruvo "update-10000" "$data/upper-10000" 'D:\*.GIF' /U
move_back "$data/move-10000"
profile_pruvo "move-10000" "$data/move-10000" 'D:\SRC\*.GIF' '/E:D:\DST\' '/V:D:\DST\' '/M:D:\DST\' '/S:D:\DST\'
move_back "$data/move-10000"

echo "== callgrind floor-10000"
valgrind --tool=callgrind --callgrind-out-file="$out/floor-10000.out" \
  "$build/floor" "$data/upper-10000" <"$keys" >/dev/null 2>"$out/floor-10000.valgrind.txt"
callgrind_annotate --inclusive=yes --threshold=100 "$out/floor-10000.out" >"$out/floor-10000.inclusive.txt"

echo "== strace -c"
env -u PRUVO PRUVO_DRIVES="D=$data/upper-10000" strace -c -o "$out/plain-10000.strace.txt" \
  "$build/pruvo" 'D:\*.GIF' <"$keys" >/dev/null
strace -c -o "$out/floor-10000.strace.txt" "$build/floor" "$data/upper-10000" <"$keys" >/dev/null
env -u PRUVO PRUVO_DRIVES="D=$data/upper-10000" strace -c -o "$out/update-10000.strace.txt" \
  "$build/pruvo" 'D:\*.GIF' /U <"$keys" >/dev/null
strace -c -o "$out/floor-update-10000.strace.txt" "$build/floor" --update "$data/upper-10000" <"$keys" >/dev/null
env -u PRUVO PRUVO_DRIVES="D=$data/move-10000" strace -c -o "$out/move-10000.strace.txt" \
  "$build/pruvo" 'D:\SRC\*.GIF' '/E:D:\DST\' '/V:D:\DST\' '/M:D:\DST\' '/S:D:\DST\' <"$keys" >/dev/null
move_back "$data/move-10000"
strace -c -o "$out/floor-move-10000.strace.txt" "$build/floor" --move "$data/move-10000/DST" \
  "$data/move-10000/SRC" <"$keys" >/dev/null
move_back "$data/move-10000"

# The same plain scan shown on a terminal (bench/on_pty.py: a fresh pty is
# its controlling terminal, standard input and output, the master drained).
env -u PRUVO PRUVO_DRIVES="D=$data/upper-10000" python3 "$top/bench/on_pty.py" \
  strace -c -o "$out/terminal-10000.strace.txt" "$build/pruvo" 'D:\*.GIF'

echo "== what single system calls cost here"
cc -O2 -std=c11 -Wall -Wextra -o "$build/syscall_costs" "$top/bench/syscall_costs.c"
"$build/syscall_costs" "$data/upper-10000" | tee "$out/syscall-costs.txt"

echo "== growth from 10,000 to 100,000 files"
python3 - "$out" >"$out/growth.txt" <<'EOF'
import re, sys
out = sys.argv[1]
line = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?)(?:\s+\[[^\]]*\])?$")

def costs(path):
    table, total = {}, 0
    with open(path) as text:
        for row in text:
            found = line.match(row)
            if not found:
                continue
            value = int(found.group(1).replace(",", ""))
            name = found.group(2)
            if name.endswith("PROGRAM TOTALS"):
                total = value
            else:
                table[name] = table.get(name, 0) + value
    return table, total

import os
for style in ("plain", "long", "pairs"):
    if not os.path.exists(f"{out}/{style}-100000.self.txt"):
        continue
    small, small_total = costs(f"{out}/{style}-10000.self.txt")
    large, large_total = costs(f"{out}/{style}-100000.self.txt")
    print(f"{style}: total Ir {small_total:,} at 10,000 files, {large_total:,} at 100,000 "
          f"(x{large_total / small_total:.2f}); {small_total / 10000:.0f} and {large_total / 100000:.0f} a file")
    print("  own cost that grows more than 11 times (and is at least 0.1% at 100,000):")
    rows = []
    for name, value in large.items():
        before = small.get(name, 0)
        if value >= large_total / 1000 and (before == 0 or value / before > 11):
            rows.append((value / max(before, 1), name, before, value))
    for factor, name, before, value in sorted(rows, reverse=True):
        print(f"    x{factor:8.2f}  {before:>14,} -> {value:>14,}  {name}")
    if not rows:
        print("    none")
EOF
cat "$out/growth.txt"
