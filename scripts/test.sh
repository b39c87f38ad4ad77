#!/usr/bin/env bash
# Sets the machine up, builds everything (the same build as run.sh's) and runs every test under a
# virtual X server of its own: ctest runs one entry per test suite, the end-to-end suites alone.
# Then the fuzz harnesses, built with clang, AddressSanitizer and UBSan, replay their checked-in
# seeds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# The fuzz build runs beside the tests: ctest leaves about half of the cores idle, and all but one
# while the end-to-end suites run alone. (At a lower priority it starved behind other busy processes.)
mkdir -p "$root/build-fuzz"
fuzz_log="$root/build-fuzz/build.log"
"$root/scripts/build-fuzz.sh" -DCORVANEL_WERROR=ON > "$fuzz_log" 2>&1 &
fuzz_build=$!

tests_status=0
(cd "$root/build" && "$root/scripts/with-display.sh" ctest --output-on-failure -j "$(nproc)") || tests_status=$?

if ! wait "$fuzz_build"; then
  cat "$fuzz_log"
  echo "The fuzz harnesses did not build" >&2
  exit 1
fi
[ "$tests_status" -eq 0 ] || exit "$tests_status"

cd "$root/build-fuzz"
"$root/scripts/with-display.sh" ctest -L fuzz --output-on-failure -j "$(nproc)"
