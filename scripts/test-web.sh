#!/usr/bin/env bash
# Builds the browser version and its frame benchmark (scripts/web.sh) and runs the browser tests:
# Playwright (playwright-core, pinned in web/test/package-lock.json) drives Debian's Chromium
# against the page served on a free loopback port. Prints `web first frame ms` and
# `web frame ms, 80 pieces`, and leaves a phone-sized screenshot in build-web/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
if ! command -v chromium >/dev/null 2>&1; then
  echo "test-web: installing chromium"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium
fi

WEB_TARGETS=zumbly_web_bench bash scripts/web.sh build

# The test's own packages, exactly as locked (no browser download: Debian's Chromium is used).
(cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

export ZUMBLY_WEB_SITE="$ROOT/build-web/site"
export ZUMBLY_WEB_SHOTS="$ROOT/build-web/screenshots"
export ZUMBLY_CHROMIUM="${ZUMBLY_CHROMIUM:-$(command -v chromium)}"
cd web/test
# One line per test with its output beside it, readable in a CI log.
node --test --test-concurrency=1 --test-reporter=tap web.test.mjs
