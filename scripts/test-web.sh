#!/usr/bin/env bash
# Builds the browser version and its frame benchmark (scripts/web.sh) and runs the browser tests:
# Playwright (playwright-core, pinned in web/test/package-lock.json) drives Debian's Chromium
# against the page served on a free loopback port. Prints `web first frame ms` and
# `web frame ms, 80 pieces`, and leaves a phone-sized screenshot in build-web/screenshots/.
# Then the native build's bot games replay in the WebAssembly build under node to the same
# game-over lines, and the float path's test runs there too.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
# npm and the library cache live under the home folder; a bare environment may not name it.
if [ -z "${HOME:-}" ]; then
  HOME="$(getent passwd "$(id -u)" | cut -d: -f6)"
  export HOME
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
if ! command -v chromium >/dev/null 2>&1; then
  echo "test-web: installing chromium"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium
fi

WEB_TARGETS="zumbly_web_bench zumbly_web_node" bash scripts/web.sh build || {
  echo "test-web: the browser build failed (see above)" >&2
  exit 1
}
# The native game, whose bot games the WebAssembly build replays (CI has built it already).
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || {
    echo "test-web: cannot configure the native build in build/" >&2
    exit 1
  }
fi
cmake --build build -j "${JOBS:-$(nproc)}" --target zumbly || {
  echo "test-web: the native game did not build" >&2
  exit 1
}

# The test's own packages, exactly as locked (no browser download: Debian's Chromium is used).
# npm's own cache is tried first; a registry that does not answer gets two more tries.
for try in 1 2 3; do
  if (cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error); then
    break
  fi
  if [ "$try" = 3 ]; then
    echo "test-web: npm could not install the test's packages (web/test/package-lock.json)" >&2
    exit 1
  fi
  echo "test-web: npm ci failed; trying again" >&2
done

export ZUMBLY_WEB_SITE="$ROOT/build-web/site"
export ZUMBLY_WEB_SHOTS="$ROOT/build-web/screenshots"
export ZUMBLY_CHROMIUM="${ZUMBLY_CHROMIUM:-$(command -v chromium)}"
cd web/test
# One line per test with its output beside it, readable in a CI log.
node --test --test-concurrency=1 --test-reporter=tap web.test.mjs replay.test.mjs
