#!/usr/bin/env bash
# Benchmarks of the scan: pruvo against the floor program (bench/floor.c),
# plain and safe, and against the tools a user would reach for, paired, with warm page caches and, as root, with
# the page cache dropped before each run (cold); writes bench/RESULTS.md.
#
#   bench/run.sh [--million] [--runs N] [--data DIR] [--only GROUPS]
#
# --million  adds 1,000,000 files (plain scan, scaling and memory); about
#            8 GB of disk and several more minutes.
# --runs N   counted runs per benchmark (default: 21 at 10,000 files, 9 at
#            100,000, 3 at 1,000,000).
# --data DIR where the generated files live (default build-bench/bench-files;
#            kept between runs, so a second run skips the generation).
# --only GROUPS  only these benchmarks, comma-separated: plain (with file -b
#            and the scaling), update, move, names, terminal, memory, cold,
#            overlay, pairs, peers; no
#            hyperfine cross-check. RESULTS.md then holds only these.
#
# Installs what it lacks from Debian's packages (hyperfine, the `time`
# package for /usr/bin/time, file, and the peers gifsicle, imagemagick and
# libimage-exiftool-perl, whose benchmarks are skipped if that fails), builds pruvo (Release) in build-bench/
# and the floor beside it. Not part of the test suite.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
data="$build/bench-files"
million=0
runs=0
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --million) million=1 ;;
    --runs) runs="$2"; shift ;;
    --data) data="$2"; shift ;;
    --only) only="$2"; shift ;;
    *) echo "usage: bench/run.sh [--million] [--runs N] [--data DIR] [--only GROUPS]" >&2; exit 2 ;;
  esac
  shift
done

say() { printf '== %s\n' "$*"; }

# --- tools -----------------------------------------------------------------
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
[ -x /usr/bin/file ] || missing+=(file)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v cc >/dev/null || missing+=(gcc)
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The peers: installed when missing; a peer that cannot be had is skipped by
# the measuring, which says so.
if [ -z "$only" ] || [[ ",$only," == *,peers,* ]]; then
  peers=()
  command -v gifsicle >/dev/null || peers+=(gifsicle)
  command -v identify >/dev/null || peers+=(imagemagick)
  command -v exiftool >/dev/null || peers+=(libimage-exiftool-perl)
  if [ ${#peers[@]} -gt 0 ]; then
    say "installing the peers ${peers[*]}"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${peers[@]}" >/dev/null; } ||
      say "could not install ${peers[*]}; what is missing is skipped"
  fi
fi

# --- build -----------------------------------------------------------------
say "building pruvo (Release) in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pruvo >/dev/null
say "building the floor"
cc -O2 -std=c11 -Wall -Wextra -o "$build/floor" "$top/bench/floor.c"

# --- files -----------------------------------------------------------------
sizes="10000,100000"
[ "$million" = 1 ] && sizes="$sizes,1000000"
mkdir -p "$data"

# Makes $1 with $2 files of style $3, unless a finished earlier run left it.
make_dir() {
  local dir="$1" count="$2" style="$3"
  if [ -f "$dir.done" ] && [ "$(cat "$dir.done")" = "$count $style" ]; then return; fi
  say "generating $count $style files in $dir"
  rm -rf "$dir" "$dir.done"
  python3 "$top/bench/make_files.py" "$dir" "$count" --style "$style"
  echo "$count $style" >"$dir.done"
}

for n in ${sizes//,/ }; do
  make_dir "$data/upper-$n" "$n" upper
  if [ "$n" -le 100000 ]; then
    make_dir "$data/lower-$n" "$n" lower
    make_dir "$data/long-$n" "$n" long
    # The move benchmark moves SRC into DST and back; a run cut short may
    # have left files in DST, which the benchmark moves back first.
    make_dir "$data/move-$n/SRC" "$n" upper
    mkdir -p "$data/move-$n/DST"
  else
    make_dir "$data/long-$n" "$n" long
  fi
done

# The cold benchmarks (20,000 and 100,000 plain; /U and moves at 20,000) and
# the case pairs.
make_dir "$data/upper-20000" 20000 upper
make_dir "$data/move-20000/SRC" 20000 upper
mkdir -p "$data/move-20000/DST"
for n in 10000 100000 400000; do
  make_dir "$data/pairs-$n" "$n" pairs
done
# Plain names beside the 400,000 pairs: how much of their growth is the
# system's.
make_dir "$data/upper-400000" 400000 upper

# Standard input: one byte per file and more, none of them Escape.
keys="$data/keys"
if [ ! -f "$keys" ] || [ "$(stat -c %s "$keys")" -lt 2000000 ]; then
  python3 -c 'import sys; sys.stdout.buffer.write(b"y" * 2000000)' >"$keys"
fi

# Files just made are still being written out: let that end first, so that
# the first benchmarks do not share the disk with it.
sync

# --- measure ---------------------------------------------------------------
# The cold benchmarks drop the page cache before each run (root only; they
# are skipped otherwise). That empties the cache of the whole machine.
say "measuring"
script_line="bench/run.sh"
[ "$million" = 1 ] && script_line="$script_line --million"
[ "$runs" != 0 ] && script_line="$script_line --runs $runs"
[ -n "$only" ] && script_line="$script_line --only $only"
python3 "$top/bench/measure.py" \
  --pruvo "$build/pruvo" --floor "$build/floor" --data "$data" --keys "$keys" \
  --results "$top/bench/RESULTS.md" --sizes "$sizes" --runs "$runs" \
  --script-line "$script_line" --only "$only"
[ -n "$only" ] && { say "done: $top/bench/RESULTS.md"; exit 0; }

# A cross-check with a public tool: hyperfine runs all of one command's runs,
# then all of the other's (not paired), through a shell whose start it
# subtracts.
say "cross-check with hyperfine, 100,000 files"
cross="$data/hyperfine-100000.md"
up="$data/upper-100000"
hyperfine --warmup 1 --runs 5 --style basic --export-markdown "$cross" \
  -n pruvo "PRUVO_DRIVES='D=$up' '$build/pruvo' 'D:\\*.GIF' <'$keys' >/dev/null" \
  -n floor "'$build/floor' '$up' <'$keys' >/dev/null"
{
  echo
  echo "## Cross-check with hyperfine (100,000 files, plain scan)"
  echo
  echo "Not paired (hyperfine runs one command's runs together), 1 warm-up and 5 runs each, through"
  echo "a shell whose start-up hyperfine subtracts; \`PRUVO_DRIVES='D=$up' pruvo 'D:\\*.GIF' <keys >/dev/null\`"
  echo "against \`floor $up <keys >/dev/null\`."
  echo
  cat "$cross"
} >>"$top/bench/RESULTS.md"
say "done: $top/bench/RESULTS.md"
