#!/usr/bin/env bash
# Sets the machine up, builds the whole project and starts corvanel.
#
# The program runs in run/work/ under the repository, laid out so that its plug-in path
# "../scenes/kestrow/build/debug/" is the plug-in's build folder (build/scenes/kestrow/build/debug).
# With no display ($DISPLAY empty) it runs under a virtual X server for a few seconds
# (CORVANEL_RUN_MS, default 5000), saves a screenshot of its window to run/corvanel.png and exits;
# with a display it runs until the window is closed. The log is run/work/log.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

run="$root/run"
program="$root/build/apps/corvanel/corvanel"
plugin_dir="$root/build/scenes/kestrow/build/debug"
mkdir -p "$run/work" "$run/scenes/kestrow/build" "$plugin_dir"
ln -sfn "$plugin_dir" "$run/scenes/kestrow/build/debug"
if [ ! -f "$run/work/window-size.txt" ]; then
  echo "1600x900" > "$run/work/window-size.txt"
fi
if [ ! -f "$plugin_dir/kestrow.so" ]; then
  echo "The kestrow plug-in is not built: corvanel starts without a scene, with its console."
fi

cd "$run/work"
# Standard output carries only the running frame count.
if [ -z "${DISPLAY:-}" ]; then
  screenshot="$run/corvanel.png"
  rm -f "$screenshot"
  CORVANEL_SCREENSHOT="$screenshot" CORVANEL_RUN_MS="${CORVANEL_RUN_MS:-5000}" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$program" > /dev/null
  if [ ! -f "$screenshot" ]; then
    echo "corvanel wrote no screenshot; see $run/work/log.txt" >&2
    exit 1
  fi
  echo "Screenshot of the window: $screenshot (log: $run/work/log.txt)"
else
  "$program" > /dev/null
fi
