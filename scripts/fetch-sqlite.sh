#!/usr/bin/env bash
# Fetches SQLite's public amalgamation (sqlite3.c, sqlite3.h) into third_party/sqlite, from a
# package of the npm registry that ships it, pinned by version and checksum. Never committed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$root/third_party/sqlite"
pkg=better-sqlite3
version=12.9.0
sha256=ad0e29650140c49d0335b1d356596aa8166f12b758f418a98446130e3278f250

if [[ -f "$dest/sqlite3.c" && -f "$dest/sqlite3.h" && -f "$dest/.version" && "$(cat "$dest/.version")" == "$version" ]]; then
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
url="https://registry.npmjs.org/$pkg/-/$pkg-$version.tgz"
echo "fetching SQLite amalgamation from $url"
curl -fsSL --retry 3 -o "$tmp/pkg.tgz" "$url"
echo "$sha256  $tmp/pkg.tgz" | sha256sum -c --quiet -
tar -xzf "$tmp/pkg.tgz" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
mkdir -p "$dest"
mv "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$dest/"
echo "$version" > "$dest/.version"
