#!/usr/bin/env bash
# Configures and builds the fuzz harnesses with clang into build-fuzz/ (every library instrumented
# for libFuzzer and checked by AddressSanitizer and UBSan); extra arguments go to the configure step,
# or, after "--", name the harnesses to build (all by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
configure=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  configure+=("$1")
  shift
done
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzzers)
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "${configure[@]}" > /dev/null
cmake --build "$root/build-fuzz" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
