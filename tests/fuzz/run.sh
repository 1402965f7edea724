#!/usr/bin/env bash
# Builds every libFuzzer target into build-fuzz/ and runs it on its seed
# corpus (tests/fuzz/corpus/NAME, only read) and a working corpus of its own
# (build-fuzz/corpus/NAME, where libFuzzer keeps the inputs it finds).
#
#   tests/fuzz/run.sh smoke   a short run of every target, side by side
#   tests/fuzz/run.sh full    1,000,000 executions of each, one after another
#   tests/fuzz/run.sh build   only the build
# FUZZ_TARGETS="a b" limits the build and the runs to those targets.
#
# Ends with a table of executions per target; exits non-zero when a build
# fails or a target reports a finding (its input lands in
# build-fuzz/artifacts/NAME/).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
mode=${1:-smoke}
out=$root/build-fuzz
jobs=$(nproc)

CXX=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Wall -Wextra -Wpedantic -I"$root")

program_sources() {
  { ls scan/*.cpp doskit/*.cpp; find platform -name '*.cpp' | sort; } | grep -v '^scan/main\.cpp$'
}

# The sources each target links: its own file and only what it needs.
sources_of() {
  case $1 in
    dos_names) find platform/base platform/dosfs/names -name "*.cpp" | sort ;;
    console) find platform/base platform/host platform/console -name "*.cpp" | sort ;;
    find_record) ls doskit/*.cpp; find platform -name "*.cpp" | sort ;;
    dos_path) find platform -name "*.cpp" | sort ;;
    command_line) program_sources ;;
    report_line) program_sources; echo tests/support/placeholder_rule.cpp ;;
    *) echo "unknown target $1" >&2; return 1 ;;
  esac
}

targets=(dos_names find_record console command_line report_line dos_path)
# FUZZ_TARGETS="console dos_names" picks some of them.
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
fi

mkdir -p "$out/obj"
object_of() { echo "$out/obj/$(echo "${1%.cpp}" | tr '/' '_').o"; }

# Every source once, in parallel, instrumented for the fuzzer (the link-time
# part of -fsanitize=fuzzer, libFuzzer's main, comes only at the link); each
# target then links the objects it needs.
compile_one() {
  "$CXX" "${compile_flags[@]}" -c "$1" -o "$(object_of "$1")"
}
compile_flags=("${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}")
export CXX out
export -f object_of compile_one
all_sources=$(for target in "${targets[@]}"; do sources_of "$target"; echo "tests/fuzz/${target}_fuzz.cpp"; done |
              tr ' ' '\n' | sed '/^$/d' | sort -u)
if ! printf '%s\n' $all_sources |
     COMPILE_FLAGS="${compile_flags[*]}" xargs -P "$jobs" -I{} bash -c \
       'compile_flags=($COMPILE_FLAGS); compile_one "$1"' _ {}; then
  echo "fuzz build: a source failed to compile" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  objects=$(object_of "tests/fuzz/${target}_fuzz.cpp")
  for source in $(sources_of "$target"); do objects="$objects $(object_of "$source")"; done
  # shellcheck disable=SC2086
  "$CXX" "${flags[@]}" $objects -o "$out/${target}_fuzz"
done
[ "$mode" = build ] && exit 0

case $mode in
  smoke) run_flags=(-runs=20000 -max_total_time=25) ;;
  full) run_flags=(-runs=1000000) ;;
  *) echo "usage: $0 smoke|full|build" >&2; exit 2 ;;
esac

run_target() {
  local target=$1
  mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
  local seeds=()
  [ -d "tests/fuzz/corpus/$target" ] && seeds=("tests/fuzz/corpus/$target")
  "$out/${target}_fuzz" "${run_flags[@]}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target/" "$out/corpus/$target" "${seeds[@]}" \
    >"$out/$target.log" 2>&1
}

status=0
if [ "$mode" = smoke ]; then
  pids=()
  for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
  done
  for index in "${!targets[@]}"; do
    wait "${pids[$index]}" || { status=1; echo "FINDING in ${targets[$index]}: see $out/${targets[$index]}.log" >&2; }
  done
else
  for target in "${targets[@]}"; do
    run_target "$target" || { status=1; echo "FINDING in $target: see $out/$target.log" >&2; }
  done
fi

printf '%-14s %12s %8s  %s\n' target executions seconds result
for target in "${targets[@]}"; do
  log=$out/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  result=clean
  grep -q -E '^==[0-9]+==ERROR|deadly signal|Test unit written' "$log" && result=FINDING
  printf '%-14s %12s %8s  %s\n' "$target" "${runs:-?}" "${seconds:-?}" "$result"
done
exit "$status"
