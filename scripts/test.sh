#!/usr/bin/env bash
# Sets the machine up, builds everything (warnings are errors) and runs every test under a virtual
# X server of its own. ctest runs one entry per test suite; the end-to-end suites run alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DCORVANEL_WERROR=ON
cd "$root/build"
"$root/scripts/with-display.sh" ctest --output-on-failure -j "$(nproc)"

# The typed end-to-end session once more, with the program built with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report makes the program exit non-zero, which fails the test.
# Leak checking is off: Mesa and the X libraries keep allocations until the process ends.
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_SANITIZE=ON \
  -DCORVANEL_WERROR=ON > /dev/null
cmake --build "$root/build-sanitize" -j "$(nproc)" --target corvanel_tests_gl
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/scripts/with-display.sh" "$root/build-sanitize/tests/corvanel/corvanel_tests_gl" \
  --gtest_filter='CorvanelEndToEndGLTest.TypedSessionRebuiltPluginAndEscape'

# The fuzz harnesses (clang with libFuzzer) over their checked-in seeds: every seed once.
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" --target fuzzers
(cd "$root/build-fuzz" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L fuzz --output-on-failure)
