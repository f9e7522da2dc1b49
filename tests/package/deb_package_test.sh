#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its files and dependencies, unpacks
# it into a scratch folder and starts the unpacked program, which must load the sync client
# core that the package carries, and refuse one that others could have changed.
# Usage: deb_package_test.sh <build folder> <core's path under the prefix, e.g. lib/tarsin/x.so>
set -euo pipefail
build=$1
core_rel=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
debs=("$scratch"/out/tarsin_*.deb)
[ -f "${debs[0]}" ] || fail "no tarsin_*.deb in $scratch/out"
deb=${debs[0]}

# The files: the program, its core (root's, not writable by others), the desktop entry, the icon.
dpkg-deb -c "$deb" >"$scratch/files"
for path in ./usr/bin/tarsin "./usr/$core_rel" ./usr/share/applications/tarsin.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tarsin.svg; do
    grep -q " $path\$" "$scratch/files" || fail "the package lacks $path"
done
grep " ./usr/$core_rel\$" "$scratch/files" | grep -q '^-rw-r--r-- root/root ' ||
    fail "the core is not a root-owned 0644 file: $(grep " ./usr/$core_rel\$" "$scratch/files")"
if grep -v ' ./usr/' "$scratch/files" | grep -vq ' \./$'; then
    fail "files outside /usr: $(grep -v ' ./usr/' "$scratch/files")"
fi
if grep -Eq 'node_modules|/work/|\.a$|\.h$' "$scratch/files"; then
    fail "build files in the package: $(grep -E 'node_modules|/work/|\.a$|\.h$' "$scratch/files")"
fi

# The dependencies: worked out from what the program and the core link, every one a real
# package here, and Qt, the keychain and SQLite among them.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package names no dependencies"
for needed in libc6 libqt6widgets6 libqt6network6 libqt6keychain1 libsqlite3-0 libzip4 \
    'libzint[0-9.]+' 'libqrencode[0-9]+'; do
    echo "$depends" | grep -Eq "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $depends"
done
echo "$depends" | tr ',' '\n' | sed -E 's/^ *//; s/ .*//; s/\|.*//' | while read -r name; do
    dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is no package here"
done
[ "$(dpkg-deb -f "$deb" Package)" = tarsin ] || fail "the package is not named tarsin"

# The unpacked program finds the core beside itself, from its own location.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
start() {
    local home=$1
    mkdir -p "$home"
    QT_QPA_PLATFORM=offscreen HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" "$root/usr/bin/tarsin" --quit-after-start
}
log_of() { cat "$1"/data/Tarsin/Tarsin/logs/*; }
start "$scratch/home1" || fail "the unpacked program did not start (exit $?)"
log_of "$scratch/home1" | grep -q "sync client core .* loaded from $root/usr/$core_rel\$" ||
    fail "the unpacked program did not load its core: $(log_of "$scratch/home1")"
test -f "$scratch/home1/data/Tarsin/Tarsin/tarsin.sqlite" || fail "no database was made"
# libzip (and the libcrypto it brings) is loaded at the first archive, zint and qrencode at the
# first barcode and QR code, not at every start.
linked=$(readelf -d "$root/usr/bin/tarsin" | grep -Eo 'NEEDED.*lib(zip|zint|qrencode)[^]]*' || true)
if [ -z "${TARSIN_SANITIZED:-}" ] && [ -n "$linked" ]; then
    fail "the program links what it loads at first use: $linked"
fi

# A core that others can change is refused, and so is a missing one.
chmod o+w "$root/usr/$core_rel"
code=0
start "$scratch/home2" || code=$?
[ "$code" = 4 ] || fail "a core others can change gave exit $code, not 4"
log_of "$scratch/home2" | grep -q "can be changed by other users" ||
    fail "no reason logged: $(log_of "$scratch/home2")"
rm "$root/usr/$core_rel"
code=0
start "$scratch/home3" || code=$?
[ "$code" = 4 ] || fail "a missing core gave exit $code, not 4"
echo "package_deb: $(basename "$deb") carries the core at /usr/$core_rel and starts"
