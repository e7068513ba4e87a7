#!/usr/bin/env bash
# Checks Tarvo2 as Linux users get it, after a build: the install rules (prefix, DESTDIR, missing
# or read-only prefix, per-user install and uninstall), the Debian package (file list, fields,
# unpacked bundles loaded by JUCE's host), then hosts that are not JUCE: lilv's lv2info, our lilv
# host tarvo2-lv2-render and Ardour 7's headless Lua session, whose renders must match
# tarvo2-render's. As root (CI) the package is installed with apt, the hosts run the installed
# bundles, and the package is removed again; TARVO2_SKIP_SYSTEM_INSTALL=1 uses the unpacked
# package instead. Prints the time each step takes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
uri="https://norvale.audio/plugins/tarvo2"
# The release version, as project() in CMakeLists.txt states it (the one place it is written).
version="$(sed -n 's/^project(Tarvo2 VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "host-checks: no version in CMakeLists.txt's project()" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

fail() { echo "host-checks: $*" >&2; exit 1; }
started=$SECONDS
step() { echo "== $* (at ${SECONDS}s)"; }

# Every file we install, relative to the prefix.
expected_files="bin/tarvo2
bin/tarvo2-render
lib/lv2/Tarvo2.lv2/dsp.ttl
lib/lv2/Tarvo2.lv2/libTarvo2.so
lib/lv2/Tarvo2.lv2/manifest.ttl
lib/lv2/Tarvo2.lv2/presets.ttl
lib/lv2/Tarvo2.lv2/sidechain.ttl
lib/lv2/Tarvo2.lv2/ui.ttl
lib/vst3/Tarvo2.vst3/Contents/x86_64-linux/Tarvo2.so
share/applications/tarvo2.desktop
share/doc/tarvo2/changelog.Debian.gz
share/doc/tarvo2/copyright
share/icons/hicolor/scalable/apps/tarvo2.svg
share/lintian/overrides/tarvo2
share/man/man1/tarvo2-render.1.gz
share/man/man1/tarvo2.1.gz
share/vst3/presets/Norvale/Tarvo2/Bass Weight.vstpreset
share/vst3/presets/Norvale/Tarvo2/Clean Level Trim.vstpreset
share/vst3/presets/Norvale/Tarvo2/Drum Bus Glue.vstpreset
share/vst3/presets/Norvale/Tarvo2/Lo-Fi Crush.vstpreset
share/vst3/presets/Norvale/Tarvo2/Master Bus Polish.vstpreset
share/vst3/presets/Norvale/Tarvo2/Parallel Smash.vstpreset
share/vst3/presets/Norvale/Tarvo2/Vocal Presence.vstpreset
share/vst3/presets/Norvale/Tarvo2/Wide Pad.vstpreset"
# The factory presets' names, as the LV2 bundle and the VST3 preset files give them.
factory_presets="$(sed -n 's|^share/vst3/presets/Norvale/Tarvo2/\(.*\)\.vstpreset$|\1|p' <<< "$expected_files")"

files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }
# Whether the last command's output in $work/out holds the text; cmake wraps long messages.
said() { tr -s ' \n' '  ' < "$work/out" | grep -qF "$1"; }
same_files() { [ "$(files_under "$1")" = "$(sort <<< "$expected_files")" ] || { diff <(files_under "$1") <(sort <<< "$expected_files") >&2; fail "$2"; }; }

step "install rules"
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr > /dev/null
same_files "$work/destdir/usr" "cmake --install with DESTDIR put other files than expected"
mkdir "$work/prefix"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
same_files "$work/prefix" "cmake --install --prefix put other files than expected"
cmake --install "$build" --prefix "$work/missing/opt/tarvo2" > /dev/null || fail "an install into a missing prefix failed"
same_files "$work/missing/opt/tarvo2" "cmake --install into a missing prefix put other files than expected"
touch "$work/plain-file"
if cmake --install "$build" --prefix "$work/plain-file/tarvo2" > "$work/out" 2>&1; then fail "an install under a plain file succeeded"; fi
said "tarvo2: install prefix $work/plain-file/tarvo2 cannot be created" || fail "no clear message for a prefix that cannot be created"
mkdir -m 555 "$work/readonly"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if "${as_user[@]}" test -r "$build/cmake_install.cmake"; then
    if "${as_user[@]}" cmake --install "$build" --prefix "$work/readonly" > "$work/out" 2>&1; then fail "an install into a read-only prefix succeeded"; fi
    grep -q "tarvo2: install prefix $work/readonly is not writable" "$work/out" || fail "no clear message for a read-only prefix"
    if "${as_user[@]}" cmake --install "$build" --prefix "$work/readonly/tarvo2" > "$work/out" 2>&1; then fail "an install under a read-only folder succeeded"; fi
    said "tarvo2: install prefix $work/readonly/tarvo2 cannot be created" || fail "no clear message for a prefix under a read-only folder"
else
    echo "(read-only prefix: the build folder is not readable by an unprivileged user; not checked)"
fi

step "per-user install and uninstall"
home="$work/home"
mkdir -p "$home/.lv2/Other.lv2" && echo keep > "$home/.lv2/Other.lv2/manifest.ttl"
mkdir -p "$home/.vst3/presets/Other/Synth" && echo keep > "$home/.vst3/presets/Other/Synth/Keep.vstpreset"
others="./.lv2/Other.lv2/manifest.ttl
./.vst3/presets/Other/Synth/Keep.vstpreset"
HOME="$home" "$root/scripts/install-user.sh" install > /dev/null
for f in .vst3/Tarvo2.vst3/Contents/x86_64-linux/Tarvo2.so .lv2/Tarvo2.lv2/dsp.ttl .lv2/Tarvo2.lv2/presets.ttl .local/bin/tarvo2 \
         .local/bin/tarvo2-render .local/share/applications/tarvo2.desktop .local/share/icons/hicolor/scalable/apps/tarvo2.svg; do
    [ -f "$home/$f" ] || fail "per-user install did not write ~/$f"
done
while IFS= read -r name; do
    [ -f "$home/.vst3/presets/Norvale/Tarvo2/$name.vstpreset" ] || fail "per-user install did not write ~/.vst3/presets/Norvale/Tarvo2/$name.vstpreset"
done <<< "$factory_presets"
[ ! -e "$home/.local/share/vst3" ] || fail "per-user install put VST3 presets under ~/.local/share"
echo "per-user VST3 presets:" && (cd "$home/.vst3/presets" && find Norvale -type f | sort | sed 's/^/  /')
HOME="$home" "$root/scripts/install-user.sh" uninstall > /dev/null
[ "$(cd "$home" && find . -type f | sort)" = "$others" ] || fail "per-user uninstall left files or removed others: $(cd "$home" && find . -type f)"
[ ! -e "$home/.vst3/presets/Norvale" ] || fail "per-user uninstall left ~/.vst3/presets/Norvale"

step "Debian package"
TARVO2_SKIP_BUILD=1 "$root/scripts/package.sh" > /dev/null
deb="$(ls "$build"/package/tarvo2_*.deb)"
[ "$(basename "$deb")" = "tarvo2_${version}-1_$(dpkg --print-architecture).deb" ] || fail "unexpected package name $(basename "$deb")"
for field in Package:tarvo2 "Version:$version-1" "Maintainer:Norvale <support@norvale.audio>" Section:sound; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "package field ${field%%:*} is not ${field#*:}"
done
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "package Depends were not computed from the binaries"
dpkg-deb -x "$deb" "$work/pkg"
same_files "$work/pkg/usr" "the package holds other files than expected"
# Debian's own checks: no error and no warning (information and pedantic notes aside).
lintian --no-tag-display-limit "$deb" > "$work/out" 2>&1 || true
! grep -E '^(E|W): ' "$work/out" || fail "lintian reports errors or warnings on the package"
echo "the package's VST3 presets:" && dpkg-deb -c "$deb" | grep -o '/usr/share/vst3/presets/.*\.vstpreset$' | sed 's/^/  /'
TARVO2_VST3_BUNDLE="$work/pkg/usr/lib/vst3/Tarvo2.vst3" TARVO2_LV2_BUNDLE="$work/pkg/usr/lib/lv2/Tarvo2.lv2" \
    TARVO2_VST3_PRESETS="$work/pkg/usr/share/vst3/presets/Norvale/Tarvo2" \
    "$build/tests/tarvo2_host_check" --gtest_brief=1 \
    --gtest_filter='*ReportsIdentityParametersAndBuses*:*ShowsVendorAndDynamicsCategory*:Vst3Module.*:Vst3PresetFiles.*' > "$work/out" 2>&1 ||
    { cat "$work/out" >&2; fail "JUCE's host cannot load the unpacked bundles"; }

# The bundles and renderer the other hosts run: installed by apt as root, else the unpacked copy.
installed=""
if [ "$(id -u)" -eq 0 ] && [ -z "${TARVO2_SKIP_SYSTEM_INSTALL:-}" ] && ! dpkg -s tarvo2 > /dev/null 2>&1; then
    step "apt install ./$(basename "$deb")"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" > "$work/out" 2>&1 ||
        { cat "$work/out" >&2; fail "apt cannot install the package"; }
    installed=1
    prefix=/usr
else
    prefix="$work/pkg/usr"
fi
lv2dir="$prefix/lib/lv2"
vst3="$prefix/lib/vst3/Tarvo2.vst3"
render="$prefix/bin/tarvo2-render"
# Installed, hosts find the bundle on their default path; unpacked, LV2_PATH points at it (with
# the system's LV2 specifications, where hosts look up class names).
if [ -n "$installed" ]; then unset LV2_PATH; else export LV2_PATH="$lv2dir:/usr/lib/lv2"; fi

step "lv2info"
lv2info "$uri" > "$work/lv2info" 2>&1 || { cat "$work/lv2info" >&2; fail "lv2info cannot read the bundle"; }
for line in "Name: *Tarvo2" "Class: *Compressor Plugin" "Author: *Norvale" "Author Email: *mailto:support@norvale.audio" \
            "Author Homepage: *https://norvale.audio" "Bundle: *file://$lv2dir/Tarvo2.lv2/"; do
    grep -Eq "^[[:space:]]*$line" "$work/lv2info" || { cat "$work/lv2info" >&2; fail "lv2info does not show \"$line\""; }
done
"$build/bin/tarvo2-lv2-render" --describe > "$work/describe"
grep -qx "license: https://spdx.org/licenses/GPL-3.0-or-later" "$work/describe" || fail "no licence in the LV2 description"
IFS=. read -r _ minor micro <<< "$version"
grep -qx "version: $minor.$micro (release $version)" "$work/describe" || fail "wrong version in the LV2 description"
grep -qx "parameters: 14" "$work/describe" || fail "the LV2 does not offer 14 parameters"
# The factory presets, by name, and no preset without one (lv2info indents each under "Presets:").
awk '/^\tPresets:/ { within = 1; next } within && /^\t         / { sub(/^[ \t]+/, ""); print; next } within { exit }' \
    "$work/lv2info" | sort > "$work/lv2info-presets"
[ "$(cat "$work/lv2info-presets")" = "$(sort <<< "$factory_presets")" ] ||
    { cat "$work/lv2info" >&2; fail "lv2info does not list exactly the factory presets"; }
echo "lv2info's presets: $(paste -sd, "$work/lv2info-presets" | sed 's/,/, /g')"
# The bundle's second plug-in: the same with the side-chain key's two ports.
lv2info "$uri-sidechain" > "$work/lv2info-sidechain" 2>&1 || { cat "$work/lv2info-sidechain" >&2; fail "lv2info cannot read the side-chain plug-in"; }
for line in "Name: *Tarvo2 Side-chain" "Class: *Compressor Plugin" "Name: *Side-chain L" "Name: *Side-chain R"; do
    grep -Eq "^[[:space:]]*$line" "$work/lv2info-sidechain" || { cat "$work/lv2info-sidechain" >&2; fail "lv2info does not show \"$line\" for the side-chain plug-in"; }
done
! grep -q "Side-chain" "$work/lv2info" || fail "\"Tarvo2\" shows side-chain ports"

step "lilv host against tarvo2-render"
# Input: the renderer's built-in demo with the main power switch on, which passes audio unchanged.
"$render" "$work/demo.wav" --float --quiet --set "poweR power=on"
settings_sets=(
    "Heat=1.6|Pop=20|Crush=6|Mud Cut=60|Thump=2|Airz=2.5|Width=3|Boom=0|Wet/Dry=80|H1H2 power=1|os=2"
    "Input Gain=6|Pop=12|Crush=3|Output Gain=-3|Width=1.5|os=3"
    "Heat=1.3|Airz=2|Width=3.6")
n=0
for settings in "${settings_sets[@]}"; do
    n=$((n + 1))
    args=()
    IFS='|' read -ra pairs <<< "$settings"
    for p in "${pairs[@]}"; do args+=(--set "$p"); done
    "$render" "$work/demo.wav" "$work/render$n.wav" --float --quiet --no-latency-compensation "${args[@]}"
    "$build/bin/tarvo2-lv2-render" "$work/demo.wav" "$work/lilv$n.wav" "${args[@]}" > /dev/null
    echo -n "settings $n: "
    "$build/bin/tarvo2-compare" "$work/render$n.wav" "$work/lilv$n.wav" --tolerance 1e-6 ||
        fail "the lilv host's render differs from tarvo2-render's ($settings)"
done

# The side-chain key connected in the lilv host (above it is left unconnected): the demo, keyed
# by the third render, must come out as tarvo2-render --key renders it.
"$render" "$work/demo.wav" "$work/render-keyed.wav" --float --quiet --no-latency-compensation --key "$work/render3.wav" \
    --set Pop=20 --set Crush=6 --set os=2
"$build/bin/tarvo2-lv2-render" "$work/demo.wav" "$work/lilv-keyed.wav" --uri "$uri-sidechain" --key "$work/render3.wav" \
    --set Pop=20 --set Crush=6 --set os=2 > /dev/null
echo -n "side-chain key: "
"$build/bin/tarvo2-compare" "$work/render-keyed.wav" "$work/lilv-keyed.wav" --tolerance 1e-6 ||
    fail "the lilv host's render with a side-chain key differs from tarvo2-render --key's"
# "Tarvo2" itself has no key to connect.
if "$build/bin/tarvo2-lv2-render" "$work/demo.wav" "$work/lilv-unkeyed.wav" --key "$work/render3.wav" > "$work/out" 2>&1; then
    fail "the lilv host connected a key to \"Tarvo2\", which has no key"
fi
# A key silent for a second, then kicks: the same behaviour from the first sample in both.
mkdir -p "$work/keyed"
"$root/tests/host/side-chain-levels.py" "$work/keyed" tarvo2-render "$render" "{in}" "{out}" --key "{key}" --float --quiet --set Pop=30 ||
    fail "tarvo2-render --key changes behaviour at the first kick"
"$root/tests/host/side-chain-levels.py" "$work/keyed" "lilv, Tarvo2 Side-chain" "$build/bin/tarvo2-lv2-render" "{in}" "{out}" \
    --uri "$uri-sidechain" --key "{key}" --set Pop=30 || fail "the LV2 side-chain plug-in changes behaviour at the first kick"

step "LV2 factory presets in the lilv host against tarvo2-render --preset"
"$root/tests/host/lv2-factory-presets.sh" "$build/bin" "$build/factory-presets/rcp"

step "Ardour 7 (headless, Dummy backend)"
ardour_home="$work/ardour-home"
mkdir -p "$ardour_home/.config/ardour7/export" "$work/ardour"
# A float WAV export preset of our own (Ardour's own WAV preset writes 16-bit).
sed -e 's/75969a1c-3133-4694-864b-a1fa50e43348/6f4d2a1b-1c6f-4c3e-9f2e-7ab0c1d2e3f4/' \
    -e 's/dd4f6f30-f054-4e0a-8d91-67eed5d79153/20b4ab09-6452-4cb3-bd66-b921cdbd2942/' \
    -e 's/WAV @ session-rate/Tarvo2 checks: float WAV/' \
    /usr/share/ardour7/export/wav.preset > "$ardour_home/.config/ardour7/export/tarvo2-float.preset"
if [ -z "$installed" ]; then
    # Ardour looks for VST3 in ~/.vst3 besides the system folders.
    mkdir -p "$ardour_home/.vst3" && cp -r "$vst3" "$ardour_home/.vst3/"
    vst3="$ardour_home/.vst3/Tarvo2.vst3"
fi
# Ardour's Lua session only reads its plug-in cache; its scanner fills it, as Ardour's GUI does.
# Ardour takes a cache entry no newer than the module (same second) as stale.
sleep 1
HOME="$ardour_home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$vst3" ||
    fail "Ardour's VST3 scanner cannot load $vst3"
# One Ardour session run: step (record, dry, lv2, vst3) and, for a plug-in, a factory preset's
# label to load through Ardour's own preset call first.
ardour_step() {
    local s="$1" preset="${2:-}" attempt rc log="$work/ardour-$1${2:+-$2}.log"
    for attempt in 1 2 3; do
        rc=0
        HOME="$ardour_home" TARVO2_ARDOUR_STEP=$s TARVO2_ARDOUR_DIR="$work/ardour" TARVO2_ARDOUR_PRESET="$preset" \
            timeout 120 ardour7-lua "$root/tests/host/ardour-export.lua" > "$log" 2>&1 || rc=$?
        grep -q "^ardour step done" "$log" && break
        # A host call that never returns (a plug-in waiting on its host) is no heap trouble.
        if grep -q "^loading preset" "$log" && ! grep -q "^loaded preset" "$log"; then
            tail -5 "$log" >&2
            fail "Ardour's load_preset of the $s preset \"$preset\" did not return (status $rc)"
        fi
        # Ardour 7.3's Lua session now and then corrupts its own heap (also with no plug-in
        # loaded; about one step in twenty-five here); up to three tries, and the log of a
        # third failure.
        [ "$attempt" -lt 3 ] || { tail -20 "$log" >&2; fail "Ardour step $s ${preset:+($preset) }failed three times"; }
        echo "(Ardour step $s ${preset:+($preset) }stopped with status $rc; trying once more)"
    done
    # Once the step says it is done (export written, plug-in removed), Ardour may still crash
    # while closing the session; that is reported but is not the plug-in's fault.
    [ "$rc" -eq 0 ] || echo "(Ardour exited with status $rc while closing the session after step $s)"
}
if [ -z "$installed" ]; then
    mkdir -p "$ardour_home/.vst3/presets/Norvale" && cp -r "$prefix/share/vst3/presets/Norvale/Tarvo2" "$ardour_home/.vst3/presets/Norvale/"
fi
for s in record dry lv2 vst3; do
    ardour_step "$s"
done
"$render" "$work/ardour/dry.wav" "$work/ardour-render.wav" --float --quiet --no-latency-compensation
for format in lv2 vst3; do
    echo -n "Ardour $format: "
    "$build/bin/tarvo2-compare" "$work/ardour-render.wav" "$work/ardour/$format.wav" --tolerance 1e-5 ||
        fail "Ardour's $format export differs from tarvo2-render's"
done

step "factory presets loaded by Ardour 7 into the LV2 and the VST3, against tarvo2-render --preset"
while IFS= read -r name; do
    # Most presets oversample: Ardour compensates the latency the plug-in reports, as the
    # renderer does by default.
    "$render" "$work/ardour/dry.wav" "$work/ardour-render-$name.wav" --float --quiet --preset "$build/factory-presets/rcp/$name.rcp"
    for format in lv2 vst3; do
        started_load=$SECONDS
        ardour_step "$format" "$name"
        echo -n "Ardour $format \"$name\" ($((SECONDS - started_load)) s): "
        "$build/bin/tarvo2-compare" "$work/ardour-render-$name.wav" "$work/ardour/$format $name.wav" --tolerance 1e-4 ||
            fail "Ardour's $format export with the preset \"$name\" differs from tarvo2-render --preset's"
    done
done <<< "$factory_presets"

if [ -n "$installed" ]; then
    step "apt remove tarvo2"
    listed="$(dpkg -L tarvo2)"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 tarvo2 > "$work/out" 2>&1 ||
        { cat "$work/out" >&2; fail "apt cannot remove the package"; }
    while IFS= read -r f; do
        case "$f" in /usr/lib/vst3/* | /usr/lib/lv2/* | /usr/bin/tarvo2* | */tarvo2* | */Tarvo2*) [ ! -e "$f" ] || fail "apt remove left $f" ;; esac
    done <<< "$listed"
    [ ! -e /usr/share/vst3/presets/Norvale ] || fail "apt remove left /usr/share/vst3/presets/Norvale"
fi

echo "host checks passed in $((SECONDS - started)) s"
