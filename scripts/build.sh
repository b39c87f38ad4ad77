#!/usr/bin/env bash
# Configures and builds the whole project into build/ (warnings are errors); extra arguments go to
# the configure step. run.sh and test.sh both build through here with the same flags, so the second
# of them finds everything built. The build keeps line tables only (enough for backtraces): full
# debug information made every object several times larger and the builds a quarter slower.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" > /dev/null
cmake --build "$root/build" -j "$(nproc)"
