#!/usr/bin/env bash
# Sets the machine up, builds the whole project and starts corvanel.
#
# The program runs in run/work/ under the repository, laid out so that its plug-in path
# "../scenes/kestrow/build/debug/" is the plug-in's build folder (build/scenes/kestrow/build/debug)
# and "data/modeling/" holds a copy of the sample modeling data set (the ingredient cache is
# written there on the first start). With no display ($DISPLAY empty) it runs under a virtual X
# server: it types the console command that adds the sample model (CORVANEL_COMMANDS, one command
# a line), zooms out over the picture by CORVANEL_ZOOM_OUT wheel notches (none by default: the
# program frames an added model itself), waits, saves a screenshot of its window to
# run/corvanel.png and exits after
# CORVANEL_RUN_MS (default 30000) milliseconds; with a display it runs until the window is closed.
# The log is run/work/log.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

run="$root/run"
program="$root/build/apps/corvanel/corvanel"
plugin_dir="$root/build/scenes/kestrow/build/debug"
mkdir -p "$run/work" "$run/scenes/kestrow/build" "$plugin_dir" "$run/work/data/modeling/meshes"
cp -rn "$root/data/modeling/." "$run/work/data/modeling/"
ln -sfn "$plugin_dir" "$run/scenes/kestrow/build/debug"
if [ ! -f "$run/work/window-size.txt" ]; then
  echo "1600x900" > "$run/work/window-size.txt"
fi
if [ ! -f "$plugin_dir/kestrow.so" ]; then
  echo "The kestrow plug-in is not built: corvanel starts without a scene, with its console."
fi

# Runs corvanel on the current X display and types console commands into it as a user would: it
# waits for the main window, clicks into the console's input field at the bottom of the window and
# types each line of $CORVANEL_COMMANDS followed by Enter.
drive() {
  local program="$1" pid window="" line
  "$program" > /dev/null &
  pid=$!
  window=""
  for _ in $(seq 1 120); do
    window="$(xdotool search --onlyvisible --name "modeling v" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -n "$window" ]; then
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The keys go to the window even while it is still busy with its first frames (and was not
    # given the focus yet); they wait there in order behind the click.
    xdotool windowfocus --sync "$window" || true
    # The console's text field spans the window's width just above the status bar; the click may
    # land on a line of the view, so the cursor goes to the end before typing.
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 45)) click 1
    xdotool key ctrl+End
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      xdotool type --delay 1 "$line"
      xdotool key Return
      sleep 3
    done <<< "${CORVANEL_COMMANDS:-}"
    # Zoom out over the middle of the picture (wheel up, CORVANEL_ZOOM_OUT notches).
    xdotool mousemove --window "$window" $((WIDTH * 48 / 100)) $((HEIGHT * 42 / 100))
    for _ in $(seq 1 "${CORVANEL_ZOOM_OUT:-0}"); do
      xdotool click 4
      sleep 0.3
    done
  fi
  wait "$pid"
}

cd "$run/work"
# Standard output carries only the running frame count.
if [ -z "${DISPLAY:-}" ]; then
  screenshot="$run/corvanel.png"
  rm -f "$screenshot"
  export CORVANEL_COMMANDS="${CORVANEL_COMMANDS:-action library addModel=shell.model}"
  export CORVANEL_ZOOM_OUT="${CORVANEL_ZOOM_OUT:-0}"
  # Nobody is there to answer whether the placed instances should be saved before the end.
  export CORVANEL_DISCARD_UNSAVED=1
  CORVANEL_SCREENSHOT="$screenshot" CORVANEL_RUN_MS="${CORVANEL_RUN_MS:-30000}" \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "set -euo pipefail; $(declare -f drive); drive \"\$0\"" "$program"
  if [ ! -f "$screenshot" ]; then
    echo "corvanel wrote no screenshot; see $run/work/log.txt" >&2
    exit 1
  fi
  echo "Screenshot of the window: $screenshot (log: $run/work/log.txt)"
else
  "$program" > /dev/null
fi
