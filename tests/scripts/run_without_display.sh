#!/usr/bin/env bash
# scripts/run without a display: one line saying so and how to run it instead, a non-zero
# exit, and no build started.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$top/scripts/run" 2>&1)
status=$?
fail() { echo "FAIL: $*"; echo "output: $output"; exit 1; }
[[ $status -ne 0 ]] || fail "exit status 0"
[[ $(printf '%s\n' "$output" | wc -l) -eq 1 ]] || fail "more than one line"
[[ $output == *"no display"* && $output == *"xvfb-run scripts/run"* ]] || fail "no hint"
echo "ok"
