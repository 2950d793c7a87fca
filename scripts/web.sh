#!/usr/bin/env bash
# Zumbly in the browser: builds the game as WebAssembly and serves it on http://127.0.0.1:8080.
#   bash scripts/web.sh            install what is missing, build, serve (Ctrl-C stops)
#   bash scripts/web.sh build      the same without serving (the page lands in build-web/site/)
#   bash scripts/web.sh serve      serve what was built last
# The libraries the game links (SDL2 and its ttf/image/mixer companions, FreeType, HarfBuzz,
# Box2D, SQLite, fmt) are built from Debian's own source packages with Debian's emscripten, once,
# into a cache folder outside the checkout: ZUMBLY_WEB_CACHE, else ~/.cache/zumbly-web. A cache
# entry is named by the source versions, the compiler and the recipe below, and is moved into
# place only once complete, so a build that stopped half-way is never taken for a finished one.
#   PORT=N          serve on another port
#   JOBS=N          parallel build jobs (default: the number of cores)
#   WEB_THREADS=1   the threaded variant (every library built with -pthread; the server sends the
#                   cross-origin isolation headers it needs); the default is single-threaded
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
if [ -z "${HOME:-}" ]; then  # the library cache's default place is under it
  HOME="$(getent passwd "$(id -u)" | cut -d: -f6)"
  export HOME
fi
JOBS="${JOBS:-$(nproc)}"
PORT="${PORT:-8080}"
THREADS="${WEB_THREADS:-0}"
what="${1:-all}"
case "$what" in all | build | serve) ;; *) echo "usage: bash scripts/web.sh [build|serve]" >&2; exit 2 ;; esac

# The libraries' source packages, by Debian source name.
SOURCES=(libsdl2 box2d freetype harfbuzz libsdl2-ttf libsdl2-image libsdl2-mixer sqlite3 fmtlib)
# Raised whenever the way the libraries are built changes, so old cache entries are not used.
RECIPE=3

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_tools() {
  bash scripts/install-deps.sh  # the fonts and the JSON headers come from the native build's packages
  local need=(emscripten nodejs npm tcl dpkg-dev python3-fonttools brotli ca-certificates)
  local missing=()
  for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # npm may come with another nodejs build than Debian's (it then has npm inside); what counts
  # is that the commands are there.
  if command -v npm >/dev/null 2>&1; then
    local kept=()
    for p in "${missing[@]}"; do [ "$p" = npm ] || [ "$p" = nodejs ] || kept+=("$p"); done
    missing=("${kept[@]}")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # `apt-get source` needs source entries for the mirror the machine already uses.
  if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then
    add_deb_src
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  fi
}

# A deb-src entry beside every deb entry of the system's sources (both formats of apt's lists).
add_deb_src() {
  local out=/etc/apt/sources.list.d/zumbly-deb-src.sources tmp
  tmp="$(mktemp)"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$out" ] || continue
    grep -q 'deb.debian.org\|debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
    if [ -s "$tmp.list" ]; then as_root cp "$tmp.list" /etc/apt/sources.list.d/zumbly-deb-src.list; fi
    rm -f "$tmp.list"
  fi
  if [ -s "$tmp" ]; then as_root cp "$tmp" "$out"; fi
  rm -f "$tmp"
  echo "web: added source entries for apt-get source"
}

source_version() { apt-cache showsrc "$1" | awk '/^Version:/ && v == "" { v = $2 } END { print v }'; }

cache_key() {
  local v key=""
  for s in "${SOURCES[@]}"; do
    v="$(source_version "$s")"
    [ -n "$v" ] || { echo "web: no source package $s" >&2; exit 1; }
    key+="$s=$v;"
  done
  key+="emcc=$(emcc --version | sed -n 1p);recipe=$RECIPE;threads=$THREADS"
  printf '%s' "$key" | sha256sum | cut -c1-16
}

CACHE="${ZUMBLY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zumbly-web}"
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript steps need Debian's acorn

lib_flags() {
  local f="-O2"
  if [ "$THREADS" = 1 ]; then f+=" -pthread"; fi
  echo "$f"
}

# Builds every library into $1 (a fresh folder), from the sources unpacked in $2.
build_libraries() {
  local prefix="$1" work="$2" flags
  flags="$(lib_flags)"
  mkdir -p "$prefix/include" "$prefix/lib" "$work"
  (cd "$work" && apt-get source --download-only "${SOURCES[@]}" >"$work/download.log" 2>&1) || {
    tail -n 20 "$work/download.log"
    echo "web: cannot download the source packages" >&2
    return 1
  }
  local t
  for t in "$work"/*.orig.tar.*; do
    case "$t" in *.asc) continue ;; *-ft2demos* | *-ft2docs* | *-www*) continue ;; esac
    tar -xf "$t" -C "$work"
  done
  # The one folder a source package unpacked into.
  one() {
    local found=("$work"/$1)
    if [ ${#found[@]} -ne 1 ] || [ ! -d "${found[0]}" ]; then
      echo "web: expected one source folder $1 in $work" >&2
      return 1
    fi
    echo "${found[0]}"
  }
  local cm=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags")
  cmlib() {  # name, source folder, options...
    local name="$1" src="$2"
    shift 2
    echo "web: building $name"
    emcmake cmake -S "$src" -B "$work/build-$name" "${cm[@]}" "$@" >"$work/$name.log" 2>&1 &&
      cmake --build "$work/build-$name" -j "$JOBS" >>"$work/$name.log" 2>&1 &&
      cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
      tail -n 30 "$work/$name.log"
      echo "web: $name did not build (log: $work/$name.log)" >&2
      return 1
    }
  }
  # SDL2 before anything that includes SDL.h: emcc's own include path holds its SDL1 headers, so
  # ours must be installed first.
  sdl_chain() {
    cmlib sdl2 "$(one "SDL2-2.*")" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
      -DSDL_THREADS="$([ "$THREADS" = 1 ] && echo ON || echo OFF)" || return 1
    # Pictures are only read and written as PNG (stb_image reads, the bundled miniz writes).
    local off=() fmt
    for fmt in AVIF BMP GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do off+=("-DSDL2IMAGE_$fmt=OFF"); done
    cmlib sdl2_image "$(one "SDL2_image-*")" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
      -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON "${off[@]}" || return 1
    # The game's sounds are made in memory as WAV: no codec library is needed.
    cmlib sdl2_mixer "$(one "SDL2_mixer-*")" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
      -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
      -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
  }
  other_chain() {
    cmlib freetype "$(one "freetype-[0-9]*")" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON || return 1
    cmlib harfbuzz "$(one "harfbuzz-*")" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_TESTS=OFF -DHB_BUILD_SUBSET=OFF \
      -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF || return 1
    cmlib box2d "$(one "box2d-*")" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF || return 1
    cmlib fmt "$(one "fmtlib-*")" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON || return 1
    # SQLite's one-file form is made by its own native build (which needs tclsh), then compiled.
    echo "web: building sqlite"
    local sq
    sq="$(one "sqlite3-[0-9]*")" || return 1
    (mkdir -p "$work/build-sqlite" && cd "$work/build-sqlite" && "$sq/configure" --disable-tcl >"$work/sqlite.log" 2>&1 &&
      make sqlite3.c >>"$work/sqlite.log" 2>&1 &&
      emcc $flags -DSQLITE_THREADSAFE="$([ "$THREADS" = 1 ] && echo 1 || echo 0)" -DSQLITE_OMIT_LOAD_EXTENSION \
        -DSQLITE_DQS=0 -c sqlite3.c -o sqlite3.o >>"$work/sqlite.log" 2>&1 &&
      emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/") || {
      tail -n 30 "$work/sqlite.log"
      echo "web: sqlite did not build (log: $work/sqlite.log)" >&2
      return 1
    }
  }
  # Two chains at once: SDL2's long configure step (hundreds of compiler checks, one at a time)
  # and the one-file compiles (HarfBuzz, SQLite) keep one core busy at most, so the other core
  # builds the other chain meanwhile.
  local sdl other ok=1
  sdl_chain & sdl=$!
  other_chain & other=$!
  wait "$sdl" || ok=0
  wait "$other" || ok=0
  [ "$ok" = 1 ] || return 1
  # The text library needs SDL2, FreeType and HarfBuzz.
  cmlib sdl2_ttf "$(one "SDL2_ttf-*")" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF || return 1
  # Header-only: the JSON library, as the native build uses it.
  cp -r /usr/include/nlohmann "$prefix/include/"
}

ensure_libraries() {
  local key
  key="$(cache_key)"
  LIBS="$CACHE/libs-$key"
  if [ -f "$LIBS/complete" ]; then
    echo "web: libraries from $LIBS"
    return
  fi
  mkdir -p "$CACHE"
  # A stopped build leaves only a hidden .building folder, which no later run reads (and which
  # is removed on the way out).
  BUILDING="$(mktemp -d "$CACHE/.building-XXXXXX")"
  trap 'rm -rf "$BUILDING"' EXIT
  local tmp="$BUILDING"
  local started=$SECONDS
  build_libraries "$tmp/prefix" "$tmp/work"
  date -u +%FT%TZ >"$tmp/prefix/complete"
  rm -rf "$LIBS"
  mv "$tmp/prefix" "$LIBS"
  rm -rf "$tmp"
  trap - EXIT
  echo "web: libraries built in $((SECONDS - started)) s into $LIBS"
}

OUT="$ROOT/build-web"
if [ "$THREADS" = 1 ]; then OUT="$ROOT/build-web-threads"; fi

build_game() {
  local out="$OUT"
  echo "web: building the game"
  local threads=OFF
  if [ "$THREADS" = 1 ]; then threads=ON; fi
  mkdir -p "$out"
  emcmake cmake -S "$ROOT" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUMBLY_WEB_PREFIX="$LIBS" \
    -DZUMBLY_WEB_THREADS="$threads" >"$out/configure.log" 2>&1 || {
    cat "$out/configure.log"
    exit 1
  }
  cmake --build "$out" -j "$JOBS" --target zumbly_web ${WEB_TARGETS:-}
  echo "web: the page is in $out/site"
}

serve() {
  local site="$OUT/site"
  [ -f "$site/index.html" ] || { echo "web: nothing built yet: run bash scripts/web.sh build" >&2; exit 1; }
  echo "web: serving on http://127.0.0.1:$PORT (Ctrl-C stops)"
  exec node "$ROOT/web/serve.mjs" "$site" "$PORT"
}

if [ "$what" != serve ]; then
  install_tools
  ensure_libraries
  build_game
fi
if [ "$what" != build ]; then serve; fi
