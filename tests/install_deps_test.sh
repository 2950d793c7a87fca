#!/usr/bin/env bash
# What scripts/install-deps.sh decides, as root, through sudo (with and without a terminal to
# type a password in), without sudo, and with nothing missing. apt-get, sudo, dpkg-query and id
# are fakes on a PATH of their own, so nothing is installed; the terminal is real: `script` gives
# the run one, `setsid` takes it away.
# Usage: install_deps_test.sh path/to/install-deps.sh
set -uo pipefail

script_under_test="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bin="$work/bin"
mkdir -p "$bin"
# The few real tools the script uses besides the fakes; sudo is only there when a case says so.
for tool in bash env grep dirname basename cat true; do ln -s "$(type -P "$tool")" "$bin/$tool"; done

cat >"$bin/id" <<'EOF'
#!/bin/bash
case "$1" in -u) echo "$FAKE_UID" ;; -un) echo player ;; esac
EOF
# Reports every package installed but those in FAKE_MISSING.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
pkg="${!#}"
for m in $FAKE_MISSING; do [ "$m" = "$pkg" ] && exit 1; done
printf 'install ok installed'
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* as=$FAKE_AS frontend=${DEBIAN_FRONTEND:-unset}" >>"$FAKE_LOG"
EOF
# Like the real one: resets the environment, needs no password when FAKE_SUDO=nopasswd, and
# otherwise reads one from the terminal, failing without it.
cat >"$work/sudo" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$FAKE_LOG"
if [ "$FAKE_SUDO" != nopasswd ]; then
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  { : </dev/tty; } 2>/dev/null || { echo "sudo: a terminal is required to read the password" >&2; exit 1; }
fi
[ "$1" = -n ] && shift
[ "$1" = -v ] && exit 0
exec /usr/bin/env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_AS=root "$@"
EOF
chmod +x "$bin"/* "$work/sudo"

failures=0
fail() {
  echo "FAIL [$name]: $*"
  echo "--- output:"; cat "$work/out"
  echo "--- calls:"; cat "$work/log" 2>/dev/null
  failures=$((failures + 1))
}

# name | uid | sudo: none, nopasswd or password | terminal: yes or no | missing packages
# | expected exit status | expected calls, one per line
run_case() {
  name="$1" uid="$2" sudo="$3" terminal="$4" missing="$5" status="$6" calls="$7"
  rm -f "$bin/sudo" "$work/log"
  : >"$work/log"
  [ "$sudo" != none ] && ln -s "$work/sudo" "$bin/sudo"
  local run=(env -i PATH="$bin" FAKE_UID="$uid" FAKE_SUDO="$sudo" FAKE_MISSING="$missing"
             FAKE_LOG="$work/log" FAKE_AS=self DEBIAN_FRONTEND=readline
             "$bin/bash" "$script_under_test")
  if [ "$terminal" = yes ]; then
    script -qec "$(printf '%q ' "${run[@]}")" /dev/null </dev/null >"$work/out" 2>&1
  else
    setsid -w "${run[@]}" </dev/null >"$work/out" 2>&1
  fi
  local got=$?
  [ "$got" -eq "$status" ] || fail "exit status $got, expected $status"
  [ "$(cat "$work/log")" = "$calls" ] || fail "calls differ from:"$'\n'"$calls"
  if [ "$status" -ne 0 ]; then
    # What stops tells what is missing and how to install it as root.
    grep -q "missing packages: $missing" "$work/out" || fail "no list of the missing packages"
    grep -q "su -c 'apt-get update && apt-get install -y --no-install-recommends $missing'" "$work/out" ||
      fail "no su -c line that installs them"
    grep -qF "su -c 'bash $script_under_test'" "$work/out" || fail "no su -c line that runs the script as root"
  fi
}

pkgs="cmake libbox2d-dev"
install_as() {
  echo "apt-get update as=$1 frontend=noninteractive"
  echo "apt-get install -y --no-install-recommends $pkgs as=$1 frontend=noninteractive"
}

run_case "nothing missing" 1000 password no "" 0 ""
run_case "root" 0 none no "$pkgs" 0 "$(install_as self)"
run_case "sudo without a password, no terminal" 1000 nopasswd no "$pkgs" 0 \
  "sudo -n true"$'\n'"sudo env DEBIAN_FRONTEND=noninteractive apt-get update"$'\n'"apt-get update as=root frontend=noninteractive"$'\n'"sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $pkgs"$'\n'"apt-get install -y --no-install-recommends $pkgs as=root frontend=noninteractive"
run_case "sudo asks a password on the terminal" 1000 password yes "$pkgs" 0 \
  "sudo -n true"$'\n'"sudo -v"$'\n'"sudo env DEBIAN_FRONTEND=noninteractive apt-get update"$'\n'"apt-get update as=root frontend=noninteractive"$'\n'"sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $pkgs"$'\n'"apt-get install -y --no-install-recommends $pkgs as=root frontend=noninteractive"
run_case "sudo needs a password, no terminal" 1000 password no "$pkgs" 1 "sudo -n true"
grep -q "no terminal" "$work/out" || fail "does not say the terminal is what is missing"
run_case "no sudo" 1000 none yes "$pkgs" 1 ""
grep -q "no sudo" "$work/out" || fail "does not say sudo is what is missing"

[ "$failures" -eq 0 ] && echo "install-deps: every case passed"
exit $((failures > 0))
