#!/usr/bin/env bash
# tools/check_install.sh BUILD_DIR: installs the build into a scratch prefix
# and runs the installed game headless (it must find its own content, without
# options, and load the navigation mesh the build shipped); then builds the Debian package, unpacks it with dpkg-deb -x into
# a scratch folder and runs the game from there too. Called by ./test.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tests' content folder must not leak into the installed game's search.
unset GORVANE_CONTENT_DIR

fail() { echo "check_install: $*" >&2; exit 1; }

# run_game ROOT: the game under ROOT/bin, headless, must load a level from
# ROOT/share/gorvane/content.
run_game() {
    local root=$1 out
    out=$("$root/bin/gorvane" --headless --scene "The Lobby" --frames 30 --data-dir "$work/data" 2>&1) ||
        fail "$root/bin/gorvane failed:"$'\n'"$out"
    grep -qF "assets: content folder $root/share/gorvane/content" <<<"$out" ||
        fail "$root/bin/gorvane did not take its installed content:"$'\n'"$out"
    grep -q '^scene "The Lobby": 30 frames' <<<"$out" || fail "no end line from $root/bin/gorvane:"$'\n'"$out"
    # The level's navigation mesh came with the game: none built and stored.
    [ ! -e "$work/data/navigation/The_Lobby.navmesh" ] ||
        fail "$root/bin/gorvane built the level's navigation mesh instead of loading the shipped one"
}

# check_tree ROOT: what an installed game holds besides the executable.
check_tree() {
    local root=$1 size
    [ -f "$root/share/applications/gorvane.desktop" ] || fail "no desktop entry under $root"
    grep -q '^Icon=gorvane$' "$root/share/applications/gorvane.desktop" || fail "the desktop entry names no icon"
    for size in 16 32 48 64 128 256; do
        [ -s "$root/share/icons/hicolor/${size}x${size}/apps/gorvane.png" ] || fail "no ${size}px icon under $root"
    done
    [ -e "$root/share/gorvane/fonts/DejaVuSans.ttf" ] || fail "the font link under $root leads nowhere"
    for level in The_Lobby Habitable_Zone Pipe_Dreams; do
        [ -s "$root/share/gorvane/content/navigation/$level.navmesh" ] || fail "no shipped navigation mesh $level under $root"
    done
    if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/share/applications/gorvane.desktop"; fi
}

echo "== install into a scratch prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"
run_game "$work/prefix"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
deb=$(ls "$work"/package/gorvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenal libbullet libsqlite3 libepoxy fonts-dejavu-core; do
    grep -q "$lib" <<<"$depends" || fail "the package's dependencies lack $lib: $depends"
done
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
run_game "$work/unpacked/usr"
echo "$(basename "$deb"): Depends: $depends"
