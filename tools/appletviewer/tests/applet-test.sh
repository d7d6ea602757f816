#!/bin/sh
# Shows real applets in the viewer under Xvfb: compiles them, opens a page with
# several tags, waits for the marker files the applets write, and checks what
# the viewer printed. Exits 77 (skipped) only when no X server can be started.
# usage: applet-test.sh VIEWER JAVAC APPLET_SOURCES
set -u
viewer=$1
javac=$2
sources=$3

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed (apt-get install xvfb xauth)"
    exit 77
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

dir="$work/作品 folder"
mkdir "$dir" || exit 1
cp "$sources"/*.java "$dir"/ || exit 1
(cd "$dir" && "$javac" -Xlint:-removal -encoding UTF-8 -d . ./*.java) || fail "javac"

# Upper and lower case, quoted and bare values, as a user's page may have them.
cat > "$dir/page.html" <<HTML
<html><body>
<applet code="Hello.class" name=hello width=-20 height= 100></applet>
<APPLET CODE=ParamApplet.class WIDTH=320 HEIGHT=120>
<PARAM NAME=message VALUE="こんにちは, applet">
<param name=out value="$dir">
</APPLET>
<applet code=Boom.class width=200 height=80></applet>
<applet code='PaintBoom.class' width=200 height=80></applet>
<applet code="Missing.class" width=200 height=80></applet>
<applet code="NotApplet.class"></applet>
</body></html>
HTML

# PATH without java, as the console leaves it; setsid gives one group to kill.
(cd "$dir" && exec setsid xvfb-run -a -s "-screen 0 1280x1024x24" \
    env PATH=/nonexistent "$viewer" page.html >"$dir/out" 2>"$dir/err") &
pgid=$!

# The viewer closes its windows itself once the report is written, and must then exit.
i=0
while kill -0 "$pgid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 1200 ] && fail "the viewer did not end within 120 s"
    sleep 0.1
done
wait "$pgid"
status=$?
pgid=

[ "$status" -eq 0 ] || fail "the viewer ended with status $status"
[ -f "$dir/init.txt" ] || fail "no marker from init()"
expect() { # file, exact line
    grep -qxF -- "$2" "$dir/$1" || fail "$1 lacks the line: $2"
}
expect init.txt "message=こんにちは, applet"
expect init.txt "hello=true"
expect init.txt "active=false"
page_url=$(grep '^docbase=' "$dir/init.txt")
case $page_url in
*/page.html) ;;
*) fail "document base: $page_url" ;;
esac
expect report.txt "Applet Viewer: Hello.class |   | true"
expect report.txt "Applet Viewer: ParamApplet.class |   | true"
expect report.txt "Applet Viewer: Boom.class | init: java.lang.IllegalStateException: boom in init | true"
expect report.txt "Applet Viewer: PaintBoom.class | paint: java.lang.ArithmeticException: boom in paint | true"
expect report.txt "Applet Viewer: Missing.class | load: class Missing not found in $(sed -n 's/^codebase=//p' "$dir/init.txt") | true"
expect report.txt "Applet Viewer: NotApplet.class | load: NotApplet is not an applet (it does not extend java.applet.Applet) | true"
expect report.txt "active=true"
expect stopped.txt "active=false"
[ -f "$dir/destroyed.txt" ] || fail "destroy() was not called"

expect err "appletviewer: Hello.class: width \"-20\" is not a positive number; using 300"
expect err "appletviewer: NotApplet.class: no width; using 300"
expect err "appletviewer: NotApplet.class: no height; using 200"
expect err "appletviewer: Boom.class: init: java.lang.IllegalStateException: boom in init"
expect err "appletviewer: PaintBoom.class: paint: java.lang.ArithmeticException: boom in paint"
if grep -qE '^(Exception|	at )' "$dir/err"; then
    fail "a stack trace on stderr"
fi
echo "PASS: six applet windows, params, status lines, stop/destroy and exit"
