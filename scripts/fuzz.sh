#!/usr/bin/env bash
# Runs every fuzz harness (or the ones named) for a chosen time, several at once, under one
# virtual X server. The harnesses are built with clang into build-fuzz/. New inputs go to
# fuzz-work/corpus/<harness>, crashing inputs to fuzz-work/artifacts/; the checked-in seeds are
# only read. Prints, per harness, the executions done and whether anything was found.
#   scripts/fuzz.sh SECONDS [JOBS [HARNESS...]]      e.g. scripts/fuzz.sh 600 4 MrcFuzzer ObjFuzzer
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
work="$root/fuzz-work"

if [ "${1:-}" = "--inside-display" ]; then
  shift
  seconds="$1"; jobs="$2"; shift 2
  run_one() {
    local name="$1"
    mkdir -p "$work/corpus/$name" "$work/artifacts"
    "$build/tests/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$name-" "$work/corpus/$name" "$root/tests/fuzz/corpus/$name" \
      > "$work/$name.log" 2>&1
    local status=$?
    local runs
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | tail -1 | grep -o '[0-9]*$' || true)"
    if [ "$status" -eq 0 ]; then
      printf '%-26s %12s executions in %ss, nothing found\n' "$name" "${runs:-?}" "$seconds"
    else
      printf '%-26s %12s executions, FOUND a fault (exit %s): see %s\n' "$name" "${runs:-?}" "$status" "$work/$name.log"
    fi
  }
  export -f run_one
  export build work root seconds
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
  exit 0
fi

seconds="${1:?usage: scripts/fuzz.sh SECONDS [JOBS [HARNESS...]]}"
jobs="${2:-4}"
shift $(( $# >= 2 ? 2 : 1 ))
if [ $# -eq 0 ]; then
  set -- $(cd "$root/tests/fuzz" && ls *Fuzzer.cpp | sed 's/\.cpp$//')
fi
FUZZ_BUILD_JOBS="$jobs" "$root/scripts/build-fuzz.sh" -- "$@"
mkdir -p "$work"
# The harnesses that need OpenGL turn leak reports off themselves (tests/fuzz/NoLeakReports.cpp).
export UBSAN_OPTIONS=print_stacktrace=1
"$root/scripts/with-display.sh" "$0" --inside-display "$seconds" "$jobs" "$@"
