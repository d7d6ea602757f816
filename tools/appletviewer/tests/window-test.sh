#!/bin/sh
# The viewer's windows as the X server sees them, on a 3200x2000 screen: scaled as the
# editor is and placed beside it, and an animation that reaches the screen without any
# input event. Exits 77 (skipped) only when no X server or X tool can be had.
# usage: window-test.sh VIEWER JAVAC APPLET_SOURCES
set -u
viewer=$1
javac=$2
sources=$3

if [ -z "${RUKO_WINDOW_TEST_X-}" ]; then
    for tool in xvfb-run xwininfo xwd md5sum; do
        if ! command -v $tool >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (apt-get install xvfb xauth x11-utils x11-apps)"
            exit 77
        fi
    done
    RUKO_WINDOW_TEST_X=1 exec xvfb-run -a -s "-screen 0 3200x2000x24" sh "$0" "$@"
fi

work=$(mktemp -d)
pgid=
cleanup() {
    [ -n "$pgid" ] && kill -KILL "-$pgid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- viewer stderr:"; cat "$dir/err" 2>/dev/null
    exit 1
}

classes="$work/classes"
mkdir "$classes" || exit 1
cp "$sources/Mover.java" "$sources/JMover.java" "$sources/Marker.java" "$classes"/ || exit 1
(cd "$classes" && "$javac" -Xlint:-removal -encoding UTF-8 -d . ./*.java) || fail "javac"

# open NAME CODE [VARIABLE=value...]: the viewer on a page of its own showing CODE at 300x200,
# with the variables; returns once the applet has painted, with the window's X id in $window.
open() {
    label=$1
    dir="$work/$1"
    applet=$2
    shift 2
    mkdir "$dir" || exit 1
    echo "<applet code=\"$applet\" codebase=\"../classes\" width=300 height=200><param name=out value=\"$dir\"></applet>" \
        >"$dir/page.html"
    (cd "$dir" && exec setsid env PATH=/nonexistent "$@" "$viewer" page.html >"$dir/out" 2>"$dir/err") &
    pgid=$!
    i=0
    until [ -f "$dir/painted.txt" ]; do
        i=$((i + 1))
        [ $i -gt 600 ] && fail "$label: the applet was not painted within 60 s"
        sleep 0.1
    done
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Applet Viewer: .*/\1/p')
    [ -n "$window" ] || fail "$label: no viewer window on the X server"
}
close() {
    kill -KILL "-$pgid"
    wait "$pgid"
    pgid=
}

# Size and place as the X server has them: the applet's own X window (AWT gives it one) is
# the tag's size times the scale; the window lies right of the editor's frame, or over its
# text area when nothing fits beside it, never over its menu bar and toolbar. The editor's
# rectangles are physical pixels.
tab=$(printf '\t')
# name, scale, the editor's frame, its text area, the applet's size, the window's place
while IFS=$tab read -r name scale frame text size at; do
    open "$name" Mover.class RUKOJAVA_EDITOR_SCALE="$scale" RUKOJAVA_EDITOR_FRAME="$frame" \
        RUKOJAVA_EDITOR_TEXT="$text"
    tree=$(xwininfo -id "$window" -tree)
    info=$(xwininfo -id "$window")
    close
    echo "$tree" | grep -q "XPanelPeer.*: .* $size+0+0 " ||
        fail "$name: the applet is not $size: $tree"
    x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
    [ "$x,$y" = "$at" ] || fail "$name: the window is at $x,$y, not $at"
done <<ROWS
scale-2-right	2	200,120,1400,1000	216,300,1368,800	600x400	1600,120
scale-2-odd-edge	2	201,121,1400,1000	217,301,1368,800	600x400	1602,122
scale-2-over-text	2	0,0,3200,2000	16,220,3168,1760	600x400	16,220
scale-1.5-rounded	1.5	200,120,1400,1000	216,300,1368,800	600x400	1600,120
scale-1	1	200,120,1400,1000	216,300,1368,800	300x200	1600,120
ROWS
echo "PASS: the applet scaled as the editor, its window beside the editor"

# An animation with no input event: the window sampled for 3 s, a tenth of a second apart,
# shows a new frame between most samples. Judged on the samples taken, so a slow machine
# that takes fewer of them judges as fairly.
for code in Mover JMover; do
    open "anim-$code" "$code.class"
    samples=0
    changes=0
    last=
    end=$(($(date +%s%N) + 3000000000))
    while [ "$(date +%s%N)" -lt "$end" ] || [ $samples -lt 3 ]; do
        sum=$(xwd -silent -id "$window" | md5sum) || fail "$code: xwd"
        samples=$((samples + 1))
        [ -n "$last" ] && [ "$sum" != "$last" ] && changes=$((changes + 1))
        last=$sum
        sleep 0.1
    done
    close
    pairs=$((samples - 1))
    echo "$code: $changes of $pairs consecutive samples differ"
    [ $((changes * 2)) -ge "$pairs" ] ||
        fail "$code: only $changes of $pairs consecutive samples differ"
done
echo "PASS: AWT and Swing animations reach the screen without input events"
