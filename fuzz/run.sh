#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a fuzzing build (TQ_FUZZ=ON) and flags what they find:
# crashes and sanitizer reports, memory above 512 MB, and hangs: inputs over 2 s in the
# optimised build. The instrumented build runs about ten times slower, so there an input may
# take 20 s; with --timing <build dir> (an optimised build without sanitizers, TQ_FUZZ off) every
# input the run kept is replayed there afterwards and one over 2 s is flagged.
#
#   fuzz/run.sh [--runs N] [--seed S] [--jobs J] [--timing DIR] <build dir> <target|all> [seconds]
#
# Each harness starts from its seeds (fuzz/corpus/<target>) and reproducers (fuzz/repro/
# <target>); what it learns goes to <build dir>/fuzz-work/<target>/corpus, what it finds to
# <build dir>/fuzz-work/<target>/artifacts. With --runs the run stops after N inputs and, with
# the same seed, makes the same inputs; otherwise it stops after the given seconds (60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=""
seed=1
jobs=1
timing=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --timing) timing=$(cd "$2" && pwd); shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { sed -n '2,15p' "$0" >&2; exit 2; }
build=$(cd "$1" && pwd)
target=$2
seconds=${3:-60}

if [ "$target" = all ]; then
  targets=$(cd "$build/bin" && ls fuzz_* 2>/dev/null | grep -v -e '\.' -e '^fuzz_make_seeds$' | sed 's/^fuzz_//')
else
  targets=$target
fi
[ -n "$targets" ] || { echo "no harnesses in $build/bin" >&2; exit 2; }

run_one() { # <target>: 0 when the run found nothing
  local t=$1 work="$build/fuzz-work/$1"
  local program="$build/bin/fuzz_$t"
  [ -x "$program" ] || { echo "$t: no harness $program" >&2; return 1; }
  mkdir -p "$work/corpus" "$work/artifacts"
  local budget=(-max_total_time="$seconds")
  [ -n "$runs" ] && budget=(-runs="$runs")
  local sources=()
  for dir in "$root/fuzz/corpus/$t" "$root/fuzz/repro/$t"; do [ -d "$dir" ] && sources+=("$dir"); done
  if (cd "$build/bin" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp":fast_unwind_on_malloc=0 \
      "$program" -seed="$seed" "${budget[@]}" -timeout=20 -rss_limit_mb=512 -malloc_limit_mb=512 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "${sources[@]}") >"$work/log" 2>&1; then
    local ran
    ran=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
    if [ -n "$timing" ] && ! (cd "$timing/bin" && TQ_FUZZ_SLOW_SECONDS=2 "./fuzz_$t" "$work/corpus" "${sources[@]}") \
        >"$work/timing.log" 2>&1; then
      echo "$t: FOUND A SLOW INPUT in the optimised build (log $work/timing.log)"
      grep "SLOW INPUT" "$work/timing.log" | head -5 | sed 's/^/  /'
      return 1
    fi
    echo "$t: clean ($ran inputs)"
    return 0
  fi
  echo "$t: FOUND A FAULT (log $work/log)"
  grep -E "ERROR: |SUMMARY: |runtime error:|Test unit written" "$work/log" | head -5 | sed 's/^/  /'
  echo "  replay it: $program <artifact>; keep it as fuzz/repro/$t/<name> beside a test of the fix"
  return 1
}

export -f run_one
export build root seconds runs seed timing
failed=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || failed=1
exit $failed
