#!/usr/bin/env bash
# Builds the Debian package build/package/tarvo2_<version>-<revision>_<arch>.deb from a Release build
# (building what is missing first). Install it with: sudo apt install ./build/package/tarvo2_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

for tool in dpkg-shlibdeps dpkg-deb cpack; do
    if ! command -v "$tool" > /dev/null; then
        case "$tool" in
            cpack) pkg=cmake ;;
            dpkg-deb) pkg=dpkg ;;
            *) pkg=dpkg-dev ;;
        esac
        echo "package: $tool not found; install it with: sudo apt-get install $pkg" >&2
        exit 1
    fi
done

if [ -z "${TARVO2_SKIP_BUILD:-}" ]; then
    "$root/scripts/build.sh" --target Tarvo2_VST3 Tarvo2_LV2 Tarvo2_Standalone tarvo2-render > /dev/null
fi

rm -rf "$build/package"
(cd "$build" && cpack -G DEB > "$build/cpack.log" 2>&1) || {
    echo "package: cpack failed, see $build/cpack.log" >&2
    exit 1
}
# CPack's xz keeps an 8 MiB window, smaller than each of the three face binaries, so the pictures
# they share were compressed three times. dpkg-deb's xz -9 has a 64 MiB window that spans them
# all, so they are stored once in effect (the sizes: docs/PERFORMANCE.md).
deb="$(ls "$build"/package/tarvo2_*.deb)"
rm -rf "$build/package/tree"
dpkg-deb -R "$deb" "$build/package/tree"
dpkg-deb --root-owner-group -Zxz -z9 -b "$build/package/tree" "$deb" > /dev/null
rm -rf "$build/package/tree"
echo "$deb"
