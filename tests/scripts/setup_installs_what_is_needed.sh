#!/usr/bin/env bash
# scripts/setup against stand-ins for dpkg-query (nothing installed), apt-get (its arguments
# kept; the first update finds the lists locked), sudo and sleep: each command gets what it
# needs and no more, and a held lock is waited for, with a word about it.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$WORK/apt-get.log"
case " $* " in
  *" update "*)
    if [ ! -e "$WORK/locked-once" ]; then
      touch "$WORK/locked-once"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 42 (apt-get)" >&2
      exit 100
    fi ;;
esac
exit 0
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/sleep"
chmod +x "$work/bin/"*
export WORK=$work

fail() { echo "FAIL: $*"; exit 1; }
installs() {  # the packages the install line of the run of scripts/setup "$@" names
  rm -f "$work/apt-get.log" "$work/locked-once"
  PATH="$work/bin:$PATH" TESSVALE_LOCK_WAIT=30 "$top/scripts/setup" "$@" >"$work/said" 2>&1 ||
    fail "scripts/setup $*: $(cat "$work/said")"
  grep ' install ' "$work/apt-get.log" | sed 's/.*--no-install-recommends //'
}
has() { [[ " $1 " == *" $2 "* ]]; }

run=$(installs run) || fail "$run"
said=$(cat "$work/said")
[[ $said == *"waits up to 30 s"* ]] || fail "no word about the wait: $said"
[[ $(grep -c ' update ' "$work/apt-get.log") -eq 2 ]] || fail "the locked update is not tried again"
while read -r line; do
  [[ $line == "-o DPkg::Lock::Timeout=30 "* ]] || fail "apt-get without the lock's timeout: $line"
done <"$work/apt-get.log"
for p in cmake g++ qt6-base-dev libspng-dev libgtest-dev fonts-dejavu-core; do
  has "$run" "$p" || fail "run lacks $p: $run"
done
for p in clang lintian appstream imagemagick xvfb tmux python3; do
  has "$run" "$p" && fail "run installs $p: $run"
done

all=$(installs) || fail "$all"
[[ $all == "$(installs test)" ]] || fail "no argument is not the same as test"
for p in cmake fonts-dejavu-core clang libclang-rt-14-dev lintian appstream imagemagick xvfb \
         bash-completion tmux python3 desktop-file-utils; do
  has "$all" "$p" || fail "test lacks $p: $all"
done
for need in resources examples; do
  has "$(installs $need)" python3 || fail "$need lacks python3"
done
has "$(installs resources)" cmake && fail "resources installs the build"
(installs nonsense) >/dev/null 2>&1 && fail "an unknown need is taken"
echo "ok"
