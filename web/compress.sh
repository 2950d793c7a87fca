#!/bin/sh
# Writes FILE.gz and FILE.br beside the page's big files in SITE (argument 1), only where the
# file changed since they were made.
set -eu
site="$1"
for f in "$site"/zumbly.js "$site"/zumbly.wasm "$site"/zumbly.data "$site"/fonts/*.ttc; do
  [ -f "$f" ] || continue
  if [ ! -f "$f.gz" ] || [ "$f" -nt "$f.gz" ]; then gzip -9 -n -c "$f" >"$f.gz.tmp" && mv "$f.gz.tmp" "$f.gz"; fi
  if [ ! -f "$f.br" ] || [ "$f" -nt "$f.br" ]; then brotli -q 9 -f -o "$f.br.tmp" "$f" && mv "$f.br.tmp" "$f.br"; fi
done
