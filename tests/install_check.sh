#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, checks what lands where, validates the
# desktop entry and the AppStream file, and starts the installed program once to see
# its settings land in the user's config folder.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail

build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dest=$root/dest
prefix=/usr
app_id=org.rukojava.RukoJava

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >/dev/null
p=$dest$prefix

fail=0
expect() { # expect -f|-x PATH
    if ! test "$1" "$2"; then
        echo "missing ($1): ${2#"$dest"}"
        fail=1
    fi
}
expect -x "$p/bin/rukojava"
expect -f "$p/share/rukojava/st.dat"
expect -f "$p/share/applications/$app_id.desktop"
expect -f "$p/share/metainfo/$app_id.metainfo.xml"
for size in 16 32 48 64 128 256; do
    expect -f "$p/share/icons/hicolor/${size}x${size}/apps/rukojava.png"
done
expect -f "$p/share/icons/hicolor/scalable/apps/rukojava.svg"
# The helpers go in with the program whenever the build has them.
if [ -e "$build/rukojava-console" ]; then
    expect -x "$p/libexec/rukojava/rukojava-console"
fi
if [ -f "$build/rukoviewer.jar" ]; then
    expect -x "$p/share/rukojava/appletviewer/appletviewer"
    expect -f "$p/share/rukojava/appletviewer/rukoviewer.jar"
fi
if [ -f "$build/applet-api.jar" ]; then
    expect -f "$p/share/rukojava/appletviewer/applet-api.jar"
fi
cmp -s "$p/share/rukojava/st.dat" "$(dirname "$0")/../resources/settings/st.dat" ||
    { echo "installed st.dat differs from the delivered one"; fail=1; }

# Started from its install, the program keeps its settings in the config folder,
# whoever runs it, and writes nothing beside itself.
export XDG_CONFIG_HOME=$root/config HOME=$root/home QT_QPA_PLATFORM=offscreen
"$p/bin/rukojava" &
pid=$!
for _ in $(seq 600); do
    [ -s "$XDG_CONFIG_HOME/rukojava/ruko/st.dat" ] && break
    sleep 0.2
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
expect -f "$XDG_CONFIG_HOME/rukojava/ruko/st.dat"
if [ -e "$p/bin/ruko" ]; then
    echo "the installed program wrote beside itself: ${p#"$dest"}/bin/ruko"
    fail=1
fi

missing_tools=()
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$p/share/applications/$app_id.desktop" || fail=1
else
    missing_tools+=(desktop-file-validate)
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$p/share/metainfo/$app_id.metainfo.xml" || fail=1
else
    missing_tools+=(appstreamcli)
fi

[ "$fail" -eq 0 ] || exit 1
if [ ${#missing_tools[@]} -gt 0 ]; then
    echo "SKIP: installed files checked, but ${missing_tools[*]} not found (scripts/install-deps installs them)"
    exit 77
fi
echo "install check passed"
