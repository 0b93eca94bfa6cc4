#!/bin/bash
# Builds the libFuzzer targets with clang (-fsanitize=fuzzer,address,undefined)
# in build-fuzz and runs each for the given number of seconds, several at a
# time, then prints per target how long it ran clean, how many inputs it
# tried, and any crash with the input that shows it.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     default 60 s, every target
#
# FUZZ_JOBS sets how many run at once (default: half the processors).
# Each target grows its corpus in build-fuzz/corpus/<target>, seeded from
# tests/fuzz/corpus/<target>; crashes land in build-fuzz/artifacts/<target>
# and replay with `build-fuzz/fuzz/<target> <input>` (an absolute path: the
# targets work in a scratch directory of their own). The summary also goes to
# build-fuzz/fuzz-summary.txt; the exit code is 1 when anything crashed.
set -u
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
case "$SECONDS_EACH" in ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2;; esac

CC=${CC:-clang-14}
CXX=${CXX:-clang++-14}
command -v "$CXX" >/dev/null || { echo "fuzz.sh: $CXX not found (clang is needed)" >&2; exit 2; }
BUILD=build-fuzz
NPROC=$(nproc 2>/dev/null || echo 2)
JOBS=${FUZZ_JOBS:-$(( NPROC / 2 > 0 ? NPROC / 2 : 1 ))}

CC=$CC CXX=$CXX cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLLARK_FUZZ=ON \
  -DPOLLARK_BENCH=OFF >"$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
rm -f "$BUILD.configure.log"
cmake --build "$BUILD" -j "$JOBS" --target fuzz_targets || exit 1

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  TARGETS=()
  for src in tests/fuzz/fuzz_*.cpp; do TARGETS+=("$(basename "$src" .cpp)"); done
fi

# Scratch files of the targets go to memory when it can be had: packing
# syncs its files, and a disk sync per input would starve the fuzzer.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SCRATCH=$(mktemp -d /dev/shm/pollark-fuzz.XXXXXX)
else SCRATCH=$(mktemp -d "$PWD/$BUILD/tmp.XXXXXX"); fi
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$BUILD/logs" "$BUILD/results"

run_one() {
  # Absolute paths: the targets make a scratch directory current.
  local t=$1 bin="$PWD/$BUILD/fuzz/$1" seeds="$PWD/tests/fuzz/corpus/$1"
  local corpus="$PWD/$BUILD/corpus/$t" art="$PWD/$BUILD/artifacts/$t/" log="$BUILD/logs/$t.log"
  mkdir -p "$corpus" "$art" "$SCRATCH/$t"
  local dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="$PWD/tests/fuzz/$t.dict")
  [ -d "$seeds" ] || seeds=""
  local start end rc
  start=$(date +%s)
  TMPDIR="$SCRATCH/$t" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$art" "${dict[@]}" "$corpus" $seeds >"$log" 2>&1
  rc=$?
  end=$(date +%s)
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  if [ $rc -eq 0 ]; then
    printf '%-24s clean for %5d s  %12s runs  corpus %d\n' "$t" $((end - start)) "${runs:-?}" \
      "$(ls "$corpus" | wc -l)" >"$BUILD/results/$t"
  else
    local unit
    unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    printf '%-24s CRASH after %5d s  %12s runs  input %s  (log %s)\n' "$t" $((end - start)) \
      "${runs:-?}" "${unit:-none}" "$log" >"$BUILD/results/$t"
  fi
  cat "$BUILD/results/$t"
}

echo "fuzzing ${#TARGETS[@]} targets for $SECONDS_EACH s each, $JOBS at a time"
running=0
for t in "${TARGETS[@]}"; do
  [ -x "$BUILD/fuzz/$t" ] || { echo "$t: no such fuzz target" >&2; continue; }
  rm -f "$BUILD/results/$t"
  run_one "$t" &
  running=$((running + 1))
  if [ $running -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
done
wait

echo "---- summary ($(date -u '+%Y-%m-%d %H:%M UTC'), $SECONDS_EACH s each)"
status=0
for t in "${TARGETS[@]}"; do
  if [ -f "$BUILD/results/$t" ]; then
    cat "$BUILD/results/$t"
    grep -q CRASH "$BUILD/results/$t" && status=1
  fi
done | tee "$BUILD/fuzz-summary.txt"
grep -q CRASH "$BUILD/fuzz-summary.txt" && status=1
exit $status
