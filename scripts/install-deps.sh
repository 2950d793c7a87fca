#!/usr/bin/env bash
# Puts every Debian package the build, the tests and the game need on this machine.
# Installs only what is missing, so a second run is quick and touches nothing.
# As root it runs apt-get itself; otherwise it asks sudo, and where sudo is missing or cannot ask
# for a password (no terminal), it says how to install the packages as root and stops.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbox2d-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  nlohmann-json3-dev libsqlite3-dev libfmt-dev libfontconfig-dev libharfbuzz-dev
  libcpp-httplib-dev  # the game server's HTTP client
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-core fonts-noto-cjk
  clang libclang-rt-14-dev  # the sanitizer and fuzzing builds
  libcpp-httplib-dev libhiredis-dev libssl-dev  # zumbly-server: HTTP, Redis, SHA-256
  redis-server  # the server's tests and benches start a private one
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

# Stops with what is missing and the commands that install it as root.
cannot() {
  local self
  self="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
  {
    echo "install-deps: missing packages: ${missing[*]}"
    echo "install-deps: cannot install them: $1."
    echo "Install them as root (su asks for the root password), then run the command again:"
    echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
    echo "or run this script once as root:"
    echo "  su -c 'bash $(printf '%q' "$self")'"
  } >&2
  exit 1
}

has_terminal() { { : </dev/tty; } 2>/dev/null; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cannot "this machine has no sudo"
  elif sudo -n true 2>/dev/null; then
    as_root=(sudo)  # no password needed (or given a moment ago)
  elif ! has_terminal; then
    cannot "sudo needs a password and there is no terminal to type it in"
  elif ! sudo -v; then
    cannot "sudo did not give root to $(id -un 2>/dev/null || echo this user)"
  else
    as_root=(sudo)
  fi
fi

echo "install-deps: installing ${missing[*]}"
# sudo resets the environment, so the front end goes through env: a package that asks a question
# must take its default rather than wait for an answer nobody is there to give.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
