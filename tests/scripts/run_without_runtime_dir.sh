#!/usr/bin/env bash
# scripts/run from a shell with no XDG_RUNTIME_DIR (as root often is): the editor starts
# without Qt's warning about it. The editor is stopped after a few seconds.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
output=$(env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen timeout -s TERM 4 "$top/scripts/run" 2>&1)
status=$?
fail() { echo "FAIL: $*"; echo "output: $output"; exit 1; }
[[ $status -eq 124 ]] || fail "the editor did not keep running (exit $status)"
[[ $output != *XDG_RUNTIME_DIR* ]] || fail "Qt warned about the runtime folder"
echo "ok"
