#!/usr/bin/env bash
# scripts/run's environment for the editor, with no build: a copy of the script in a tree of
# its own, whose setup and build do nothing and whose "editor" reports what it was given.
# Qt warns unless XDG_RUNTIME_DIR is a folder of this user's, mode 0700, so the editor must
# always get one: the caller's own if set, else one of ours, fresh where that name is taken.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/scripts" "$tmp/tree/build/editor" "$tmp/tmp" "$tmp/work"
cp "$top/scripts/run" "$tmp/tree/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$tmp/tree/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$tmp/tree/scripts/build"
cat >"$tmp/tree/build/editor/tessvale" <<'EDITOR'
#!/usr/bin/env bash
d=${XDG_RUNTIME_DIR-}
link=no; [[ -L $d ]] && link=yes
echo "runtime=$d"
echo "state=$(stat -c '%F %a %u' "$d" 2>&1) link=$link"
echo "folder=$PWD"
printf 'args='; printf '%s|' "$@"; echo
EDITOR
chmod +x "$tmp/tree/scripts/"* "$tmp/tree/build/editor/tessvale"

failures=0
fail() { echo "FAIL ($case): $*"; echo "output: $output"; failures=$((failures + 1)); }
# Runs the copy from the work folder, as a user runs scripts/run; extra words are env settings.
run() { output=$(cd "$tmp/work" && env -u XDG_RUNTIME_DIR DISPLAY=:99 TMPDIR="$tmp/tmp" "$@" \
                   "$tmp/tree/scripts/run" "m.gat" "two words" 2>&1); }
field() { printf '%s\n' "$output" | sed -n "s/^$1=//p"; }
own="$tmp/tmp/tessvale-runtime-$(id -u)"
private="directory 700 $(id -u) link=no"

case="no runtime folder"
run
[[ $(field runtime) == "$own" ]] || fail "runtime folder $(field runtime), not $own"
[[ $(field state) == "$private" ]] || fail "not a private folder: $(field state)"
[[ $(field folder) == "$tmp/work" ]] || fail "started in $(field folder)"
[[ $(field args) == "m.gat|two words|" ]] || fail "arguments $(field args)"
[[ $output != *XDG_RUNTIME_DIR* ]] || fail "a warning about the runtime folder"

case="our folder again"
run
[[ $(field runtime) == "$own" ]] || fail "a second folder $(field runtime)"

case="the caller's own"
mkdir -m 0700 "$tmp/mine"
run XDG_RUNTIME_DIR="$tmp/mine"
[[ $(field runtime) == "$tmp/mine" ]] || fail "runtime folder $(field runtime)"

# The name taken by something that is not a private folder of ours: a fresh folder instead,
# and what has the name is left as it is.
for taken in link open-folder file; do
  case="the name taken by: $taken"
  rm -rf "$own"
  case $taken in
    link) mkdir -m 0700 "$tmp/elsewhere"; ln -s "$tmp/elsewhere" "$own" ;;
    open-folder) mkdir -m 0755 "$own" ;;
    file) : >"$own" ;;
  esac
  before=$(stat -c '%F %a' "$own")
  run
  runtime=$(field runtime)
  [[ $runtime == "$tmp/tmp/tessvale-runtime."* && -d $runtime ]] || fail "runtime folder $runtime"
  [[ $(field state) == "$private" ]] || fail "not a private folder: $(field state)"
  [[ $(stat -c '%F %a' "$own") == "$before" ]] || fail "what had the name was changed"
  rm -rf "$runtime"
done

if [[ $(id -u) == 0 ]]; then
  case="the name taken by another user's folder"
  rm -rf "$own"
  mkdir -m 0700 "$own"
  chown 65534 "$own"
  run
  [[ $(field runtime) != "$own" && $(field state) == "$private" ]] || fail "took $(field runtime)"
fi

[[ $failures == 0 ]] || exit 1
echo "ok"
