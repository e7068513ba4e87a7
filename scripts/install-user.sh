#!/usr/bin/env bash
# Installs Tarvo2 for the current user from a finished build, or removes it again:
#   scripts/install-user.sh [install|uninstall]     (BUILD_DIR chooses the build, default build/)
# VST3 -> ~/.vst3, its factory presets -> ~/.vst3/presets/Norvale/Tarvo2, LV2 -> ~/.lv2,
# tarvo2 and tarvo2-render -> ~/.local/bin, the desktop entry and icon -> ~/.local/share. The
# installed files are listed in ~/.local/share/tarvo2/installed-files and uninstall removes
# exactly those (and folders they leave empty), nothing else.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
action="${1:-install}"
manifest="$HOME/.local/share/tarvo2/installed-files"

fail() { echo "install-user: $*" >&2; exit 1; }

# Folders that may hold other software's files; uninstall never removes them, even when empty.
is_base() {
    case "$1" in
        "$HOME" | "$HOME/.vst3" | "$HOME/.vst3/presets" | "$HOME/.lv2" | "$HOME/.local" | "$HOME/.local/bin" | "$HOME/.local/share" | \
        "$HOME/.local/share/applications" | "$HOME/.local/share/icons" | "$HOME/.local/share/icons/hicolor" | /) return 0 ;;
    esac
    return 1
}

uninstall() {
    [ -f "$manifest" ] || fail "nothing to remove: $manifest not found"
    local f dirs=()
    while IFS= read -r f; do
        [ -n "$f" ] || continue
        if [ -f "$f" ] || [ -L "$f" ]; then rm -f -- "$f"; fi
        dirs+=("$(dirname -- "$f")")
    done < "$manifest"
    rm -f -- "$manifest"
    dirs+=("$(dirname -- "$manifest")")
    # Remove folders that our files leave empty, deepest first, never the user's base folders.
    printf '%s\n' "${dirs[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn -u | cut -f2- |
        while IFS= read -r d; do
            while ! is_base "$d" && rmdir -- "$d" 2>/dev/null; do
                d="$(dirname -- "$d")"
            done
        done
    echo "Removed Tarvo2 from $HOME"
}

install_user() {
    [ -f "$build/cmake_install.cmake" ] || fail "no configured build in $build (run ./scripts/build.sh first)"
    [ -d "$HOME" ] && [ -w "$HOME" ] || fail "home folder $HOME is missing or not writable"
    [ -f "$manifest" ] && uninstall > /dev/null

    local stage
    stage="$(mktemp -d)"
    trap "rm -rf '$stage'" EXIT
    # Stage the system layout, then map it onto the per-user folders.
    DESTDIR="$stage" cmake --install "$build" --prefix /usr > /dev/null ||
        fail "staging the build failed (is it complete? run ./scripts/build.sh)"

    # The VST3 presets go beside the user's VST3 bundles, not into ~/.local/share.
    if [ -d "$stage/usr/share/vst3/presets" ]; then
        mkdir -p "$stage/vst3"
        mv "$stage/usr/share/vst3/presets" "$stage/vst3/presets"
        rmdir "$stage/usr/share/vst3"
    fi
    local -A dest=(
        [usr/lib/vst3]="$HOME/.vst3"
        [vst3/presets]="$HOME/.vst3/presets"
        [usr/lib/lv2]="$HOME/.lv2"
        [usr/bin]="$HOME/.local/bin"
        [usr/share]="$HOME/.local/share")
    local src files=()
    for src in "${!dest[@]}"; do
        [ -d "$stage/$src" ] || continue
        mkdir -p "${dest[$src]}" || fail "cannot create ${dest[$src]}"
        cp -a "$stage/$src/." "${dest[$src]}/" || fail "cannot copy into ${dest[$src]}"
        while IFS= read -r f; do files+=("${dest[$src]}/${f#./}"); done < <(cd "$stage/$src" && find . -type f -o -type l)
    done
    mkdir -p "$(dirname "$manifest")"
    printf '%s\n' "${files[@]}" | sort > "$manifest"
    echo "Installed Tarvo2: ~/.vst3/Tarvo2.vst3, ~/.vst3/presets/Norvale/Tarvo2, ~/.lv2/Tarvo2.lv2, ~/.local/bin/tarvo2, ~/.local/bin/tarvo2-render"
}

case "$action" in
    install) install_user ;;
    uninstall) uninstall ;;
    *) echo "usage: $0 [install|uninstall]" >&2; exit 2 ;;
esac
