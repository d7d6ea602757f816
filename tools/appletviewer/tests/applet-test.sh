#!/bin/sh
# Shows real applets in the viewer under Xvfb, page after page: compiles them, opens
# each page, waits for the viewer to end, and checks the marker files the applets
# wrote and what the viewer printed. Exits 77 (skipped) only when no X server can
# be started.
# usage: applet-test.sh VIEWER JAVAC APPLET_SOURCES
set -u
viewer=$1
javac=$2
sources=$3

# One X server for every page.
if [ -z "${RUKO_APPLET_TEST_X-}" ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "SKIP: xvfb-run is not installed (apt-get install xvfb xauth)"
        exit 77
    fi
    RUKO_APPLET_TEST_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi

work=$(mktemp -d)
pgid=
cleanup() {
    [ -n "$pgid" ] && kill -KILL -- "-$pgid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- viewer stderr:"; cat "$dir/err" 2>/dev/null
    echo "--- viewer stdout:"; cat "$dir/out" 2>/dev/null
    exit 1
}

# Every page in a folder of its own; the classes are compiled once.
classes="$work/作品 folder"
mkdir "$classes" || exit 1
cp "$sources"/*.java "$classes"/ || exit 1
(cd "$classes" && "$javac" -Xlint:-removal -encoding UTF-8 -d . ./*.java) || fail "javac"

# show PAGE_FOLDER [STATUS [OPTION...]]: the viewer on page.html there, with PATH without
# java as the console leaves it, in a group of its own; must end by itself within 60 s, with
# STATUS (0 unless given).
show() {
    dir=$1
    want=${2:-0}
    [ $# -ge 2 ] && shift 2 || shift $#
    (cd "$dir" && exec setsid env PATH=/nonexistent "$viewer" "$@" page.html >"$dir/out" 2>"$dir/err") &
    pgid=$!
    i=0
    while kill -0 "$pgid" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 600 ] && fail "the viewer did not end within 60 s"
        sleep 0.1
    done
    wait "$pgid"
    status=$?
    pgid=
    [ "$status" -eq "$want" ] || fail "the viewer ended with status $status"
}
expect() { # file, exact line
    grep -qxF -- "$2" "$dir/$1" || fail "$1 lacks the line: $2"
}

# Upper and lower case, quoted and bare values, as a user's page may have them; an
# applet that never returns from start() beside the others.
dir=$classes
cat > "$dir/page.html" <<HTML
<html><body>
<applet code="Hello.class" name=hello width=-20 height= 100></applet>
<APPLET CODE=ParamApplet.class WIDTH=320 HEIGHT=120>
<PARAM NAME=message VALUE="こんにちは, applet">
<param name=out value="$dir">
<param name=wait value="paint:">
</APPLET>
<applet code=Boom.class width=200 height=80></applet>
<applet code='PaintBoom.class' width=200 height=80></applet>
<applet code="Missing.class" width=200 height=80></applet>
<applet code="NotApplet.class"></applet>
<applet code="Forever.class" width=200 height=80/><param name=out value="$dir"></applet>
</body></html>
HTML
show "$dir"
[ -f "$dir/init.txt" ] || fail "no marker from init()"
expect init.txt "message=こんにちは, applet"
expect init.txt "active=false"
page_url=$(grep '^docbase=' "$dir/init.txt")
case $page_url in
*/page.html) ;;
*) fail "document base: $page_url" ;;
esac
# The third column: the window shows, wholly on the screen.
expect report.txt "Applet Viewer: Hello.class |   | true"
expect report.txt "Applet Viewer: ParamApplet.class |   | true"
expect report.txt "Applet Viewer: Boom.class | init: java.lang.IllegalStateException: boom in init | true"
expect report.txt "Applet Viewer: PaintBoom.class | paint: java.lang.ArithmeticException: boom in paint | true"
# Folders as the user wrote them, not percent-encoded.
expect report.txt "Applet Viewer: Missing.class | load: class Missing not found in $dir/ | true"
expect report.txt "Applet Viewer: NotApplet.class | load: NotApplet is not an applet (it does not extend java.applet.Applet) | true"
expect report.txt "Applet Viewer: Forever.class |   | true"
expect report.txt "active=true"
expect report.txt "hello=true"
expect stopped.txt "active=false"
[ -f "$dir/destroyed.txt" ] || fail "destroy() was not called"
[ -f "$dir/forever-painted.txt" ] || fail "the applet looping in start() was never painted"
[ -f "$dir/forever-stopped.txt" ] || fail "stop() was not tried on the applet looping in start()"

expect err "appletviewer: Hello.class: width \"-20\" is not a positive number; using 300"
expect err "appletviewer: NotApplet.class: no width; using 300"
expect err "appletviewer: NotApplet.class: no height; using 200"
expect err "appletviewer: Boom.class: init: java.lang.IllegalStateException: boom in init"
expect err "appletviewer: PaintBoom.class: paint: java.lang.ArithmeticException: boom in paint"
expect err "appletviewer: Missing.class: load: class Missing not found in $dir/"
grep -q 'Forever.class.*height' "$dir/err" && fail "height=80/> did not read as 80"
if grep -qE '^(Exception|	at )' "$dir/err"; then
    fail "a stack trace on stderr"
fi
echo "PASS: seven applet windows, params, status lines, stop/destroy, a looping start() and exit"

# A thousand tags: 32 windows, all on the screen, and one line naming the rest.
dir="$work/many"
mkdir "$dir" || exit 1
# The reporting applet comes last of the 32, on top of the others, so that it is painted.
{
    i=1
    while [ $i -le 1000 ]; do
        if [ $i -eq 32 ]; then
            echo "<applet code=ParamApplet.class codebase=\"../作品 folder\"><param name=out value=\"$dir\"></applet>"
        else
            echo "<applet code=Hello.class codebase=\"../作品 folder\"></applet>"
        fi
        i=$((i + 1))
    done
} >"$dir/page.html"
show "$dir"
[ "$(grep -c '^Applet Viewer: ' "$dir/report.txt")" -eq 32 ] || fail "not 32 windows"
[ "$(grep -c '^Applet Viewer: .* | true$' "$dir/report.txt")" -eq 32 ] ||
    fail "a window is not wholly on the screen"
[ "$(grep -c 'not shown' "$dir/err")" -eq 1 ] || fail "not one message for the applets not shown"
grep -qF "appletviewer: only 32 applets are shown at a time; not shown (968): Hello.class, Hello.class" \
    "$dir/err" || fail "the message does not name the applets not shown"
echo "PASS: 1000 tags open 32 windows on the screen and one message"

# Keys reach a KeyListener applet once its window is active, without a click.
dir="$work/keys"
mkdir "$dir" || exit 1
echo "<applet code=Keys.class codebase=\"../作品 folder\"><param name=out value=\"$dir\"></applet>" \
    >"$dir/page.html"
show "$dir"
expect keys.txt "typed=ok"
echo "PASS: typed keys reach the applet"

# The viewer that a viewer without the API starts again ends with that first viewer: at once
# when the first was killed before this one started (its parent is then another process),
# and as soon as the first is killed later.
dir="$work/orphan"
mkdir "$dir" || exit 1
echo "<applet code=Hello.class codebase=\"../作品 folder\" width=200 height=80></applet>" >"$dir/page.html"
sh -c 'exit 0' &
gone=$!
wait "$gone"
show "$dir" 1 "-J-Drukoviewer.patched=$gone"
[ -s "$dir/err" ] && fail "the orphan printed something"
(cd "$dir" && exec setsid sh -c '"$0" -J-Drukoviewer.patched=$$ page.html & echo $! >java.pid; wait' \
    "$viewer" >"$dir/out" 2>"$dir/err") &
pgid=$!
i=0
until [ -s "$dir/java.pid" ]; do
    i=$((i + 1))
    [ $i -gt 600 ] && fail "the viewer did not start"
    sleep 0.1
done
java=$(cat "$dir/java.pid")
kill -KILL "$pgid"
i=0
while kill -0 "$java" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 300 ] && { kill -KILL "$java"; fail "the viewer outlived the viewer that started it"; }
    sleep 0.1
done
pgid=
echo "PASS: a viewer started again ends with the viewer that started it"
