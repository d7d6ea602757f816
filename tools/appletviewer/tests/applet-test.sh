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
    [ -n "$pgid" ] && kill -KILL "-$pgid" 2>/dev/null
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
# java as the console leaves it and the variables in $with, in a group of its own; must end by
# itself within 60 s, with STATUS (0 unless given).
with=
show() {
    dir=$1
    want=${2:-0}
    [ $# -ge 2 ] && shift 2 || shift $#
    # shellcheck disable=SC2086 # $with holds whole NAME=value words
    (cd "$dir" && exec setsid env PATH=/nonexistent $with "$viewer" "$@" page.html >"$dir/out" 2>"$dir/err") &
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
    grep -qxF -- "$2" "$dir/$1" ||
        fail "$1 lacks the line: $2 (it holds: $(tr '\n' '|' <"$dir/$1" 2>/dev/null))"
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
    fail "a window is not wholly on the screen: $(grep -v ' | true$' "$dir/report.txt" | tr '\n' '|')"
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

jdk_bin=$(dirname "$(readlink -f "$javac")")
tab=$(printf '\t')

# A class with a Japanese name loads and paints: from a page in the charset the editor names,
# and, with no name given, from a page in UTF-8 whatever the locale. With LC_ALL=C, JDK 17
# reads file names as ASCII, so the class comes from a jar there.
(cd "$classes" && "$jdk_bin/jar" cf "$work/jp.jar" こんにちは.class Marker.class) || fail "jar"
# folder, locale, the editor's charset (- for none), page charset, code base or archive
while IFS=$tab read -r name locale editors charset where; do
    dir="$work/$name"
    mkdir "$dir" || exit 1
    echo "<applet code=\"こんにちは.class\" $where width=200 height=80><param name=out value=\"$dir\"></applet>" |
        iconv -f UTF-8 -t "$charset" >"$dir/page.html" || fail "iconv"
    with="LC_ALL=$locale"
    [ "$editors" = - ] || with="$with RUKOJAVA_PAGE_ENCODING=$editors"
    show "$dir"
    expect shown.txt "class=こんにちは"
done <<ROWS
sjis-editor	C.UTF-8	windows-31j	CP932	codebase="../作品 folder"
utf8-by-hand	C	-	UTF-8	archive="../jp.jar"
utf8-editor	C	UTF-8	UTF-8	archive="../jp.jar"
ROWS
with=
echo "PASS: a class with a Japanese name, from a page in the editor's charset or in UTF-8"

# The first window beside the editor: right of its frame, or over its text area when nothing
# fits beside it; where it always opened when the editor's place is malformed. The X server
# says where the window is (AWT's own idea of it can lag behind without a window manager).
if ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: the first window beside the editor: xdotool is not installed"
else
    # name, the editor's frame, its text area, the window's place on the screen
    while IFS=$tab read -r name frame text at; do
        dir="$work/$name"
        mkdir "$dir" || exit 1
        echo "<applet code=\"こんにちは.class\" codebase=\"../作品 folder\" width=200 height=80><param name=out value=\"$dir\"><param name=stay value=yes></applet>" \
            >"$dir/page.html"
        (cd "$dir" && exec setsid env PATH=/nonexistent RUKOJAVA_EDITOR_FRAME="$frame" \
            RUKOJAVA_EDITOR_TEXT="$text" "$viewer" page.html >"$dir/out" 2>"$dir/err") &
        pgid=$!
        i=0
        until [ -f "$dir/shown.txt" ]; do
            i=$((i + 1))
            [ $i -gt 600 ] && fail "the applet was not painted within 60 s"
            sleep 0.1
        done
        place=$(xdotool search --name "^Applet Viewer: " getwindowgeometry)
        kill -KILL "-$pgid"
        wait "$pgid"
        pgid=
        case $place in
        *"Position: $at "*) ;;
        *) fail "$name: the window is not at $at: $place" ;;
        esac
    done <<ROWS
right	100,60,600,500	108,150,584,380	700,60
over-text	0,0,1280,1024	8,110,1264,880	8,110
malformed	100,60,600	108,150,584,380	0,0
ROWS
    echo "PASS: the first window opens beside the editor"
fi

# JAVA_HOME as the editor sets it: its java runs the viewer from Java 11 on, and without a
# version in its release file. An older one cannot load the viewer, and one may have no java:
# the JDK the viewer was built with runs it instead, and the launcher names that java.
# JAVA_VERSION in the release file (- for none), whose java runs: "home" for JAVA_HOME's, else
# the viewer's, with the line that names it, up to the java's path
row=0
while IFS=$tab read -r version runs; do
    row=$((row + 1))
    home="$work/jdk-$row"
    dir="$work/home-$row"
    mkdir -p "$home" "$dir" || exit 1
    [ "$version" = - ] || echo "JAVA_VERSION=\"$version\"" >"$home/release"
    if [ "$runs" = home ]; then
        run="exec '$jdk_bin/java' \"\$@\""
    else
        run="exit 1"
    fi
    if [ "$runs" != "appletviewer: JAVA_HOME に java が見つからないため、" ]; then
        mkdir "$home/bin" || exit 1
        printf '#!/bin/sh\necho ran >>"%s/ran"\n%s\n' "$home" "$run" >"$home/bin/java"
        chmod +x "$home/bin/java"
    fi
    echo "<applet code=\"こんにちは.class\" codebase=\"../作品 folder\" width=200 height=80><param name=out value=\"$dir\"></applet>" \
        >"$dir/page.html"
    with="JAVA_HOME=$home"
    show "$dir"
    expect shown.txt "class=こんにちは"
    if [ "$runs" = home ]; then
        [ -f "$home/ran" ] || fail "JAVA_HOME's java ($version) was not used"
        [ -s "$dir/err" ] && fail "a message for a JAVA_HOME that was used"
    else
        [ -f "$home/ran" ] && fail "the java of JAVA_HOME $version ran"
        used=$(sed -n "s/^$runs\(.*\) を使います。\$/\1/p" "$dir/err")
        [ -n "$used" ] && [ -x "$used" ] && [ "$used" != "$home/bin/java" ] &&
            [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "no one line naming the java used: $runs"
    fi
done <<ROWS
1.8.0_392	appletviewer: JAVA_HOME の Java 8 ではこのビューアを動かせないため、
10.0.2	appletviewer: JAVA_HOME の Java 10 ではこのビューアを動かせないため、
11.0.2	home
17	home
25	home
-	home
17	appletviewer: JAVA_HOME に java が見つからないため、
ROWS
with=
echo "PASS: JAVA_HOME's java from Java 11 on, else the viewer's own, named"

# The viewer that a viewer without the API starts again ends with that first viewer: at once
# when the first was gone before this one started (its standard input, here the null device
# of a command run in the background, has ended), and by itself when the first is killed
# later, even while it stays a zombie.
dir="$work/orphan"
mkdir "$dir" || exit 1
echo "<applet code=Hello.class codebase=\"../作品 folder\" width=200 height=80></applet>" >"$dir/page.html"
show "$dir" 1 -J-Drukoviewer.patched=true
[ -s "$dir/err" ] && fail "the orphan printed something"
echo "PASS: a viewer started again ends at once when the first viewer is gone"

# Started again for real, on a JDK without the Applet API; the first one killed, or a zombie:
# its parent, here a python3 that never waits, has not reaped it.
image="$work/jdk-without-applets"
if [ ! -f "${viewer%/*}/applet-api.jar" ]; then
    echo "SKIP: a viewer started again: applet-api.jar was not built"
elif applets=/java.desktop/java/applet &&
    ! "$jdk_bin/jlink" --module-path "$jdk_bin/../jmods" --add-modules java.desktop \
        --exclude-resources "$applets/Applet.class,$applets/AppletContext.class,$applets/AppletStub.class,$applets/AudioClip.class,glob:/java.desktop/javax/swing/JApplet*.class" \
        --no-header-files --no-man-pages --output "$image" >"$work/jlink.log" 2>&1; then
    echo "SKIP: a viewer started again: no JDK image without the Applet API: $(cat "$work/jlink.log")"
else
    alive() { # a process that is neither gone nor a zombie
        state=$(ps -o stat= -p "$1")
        [ -n "$state" ] && [ "${state#Z}" = "$state" ]
    }
    for how in reaped zombie; do
        if [ $how = zombie ] && ! command -v python3 >/dev/null 2>&1; then
            echo "SKIP: a zombie first viewer: python3 is not installed"
            continue
        fi
        dir="$work/again-$how"
        mkdir "$dir" || exit 1
        echo "<applet code=Forever.class codebase=\"../作品 folder\" width=200 height=80><param name=out value=\"$dir\"></applet>" \
            >"$dir/page.html"
        if [ $how = reaped ]; then
            (cd "$dir" && exec setsid env PATH=/nonexistent JAVA_HOME="$image" "$viewer" page.html \
                >"$dir/out" 2>"$dir/err") &
            pgid=$!
            first=$pgid
        else
            (cd "$dir" && exec setsid python3 -c 'import os, sys, time
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
with open("first.pid", "w") as f:
    f.write(str(pid))
time.sleep(600)' env PATH=/nonexistent JAVA_HOME="$image" "$viewer" page.html >"$dir/out" 2>"$dir/err") &
            pgid=$!
            first=
        fi
        i=0
        until [ -f "$dir/forever-painted.txt" ]; do
            i=$((i + 1))
            [ $i -gt 600 ] && fail "the viewer started again did not paint within 60 s"
            sleep 0.1
        done
        [ -n "$first" ] || first=$(cat "$dir/first.pid")
        second=$(pgrep -P "$first")
        [ -n "$second" ] && alive "$second" || fail "no viewer started again"
        kill -KILL "$first"
        [ -f "$dir/first.pid" ] || wait "$first"
        # Left alone, the applet runs forever: ending at all shows that the second viewer
        # follows the first. The bound only keeps a broken viewer from hanging the suite.
        i=0
        while alive "$second"; do
            i=$((i + 1))
            [ $i -gt 3000 ] && fail "the viewer started again did not end with the first ($how)"
            sleep 0.02
        done
        if [ -f "$dir/first.pid" ]; then
            state=$(ps -o stat= -p "$first")
            [ "${state#Z}" != "$state" ] || fail "the first viewer was not a zombie but '$state'"
        fi
        kill -KILL "-$pgid" 2>/dev/null
        wait "$pgid" 2>/dev/null
        pgid=
    done
    echo "PASS: a viewer started again ends with the first, killed or a zombie"
fi
