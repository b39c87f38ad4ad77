#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and stops the server afterwards. Xvfb picks a free
# display number itself and reports it (-displayfd), so servers started side by side never race
# for a number, and the display of whoever runs this is left alone.
set -euo pipefail

number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"' EXIT

# The number arrives as one line once the server accepts connections.
for _ in $(seq 600); do
  [ "$(wc -l < "$number_file")" -ge 1 ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ "$(wc -l < "$number_file")" -lt 1 ]; then
  echo "Xvfb reported no display number within a minute" >&2
  exit 1
fi

DISPLAY=":$(head -n 1 "$number_file")" "$@"
