#!/usr/bin/env python3
"""run_latency: Ctrl+C in a fresh editor until the applet has painted, against the
floor of javac and the viewer started by hand in the same folder.

Runs alternate (floor, editor, floor, editor, ...), each cold: no class file, a new
editor process, a new viewer. "Painted" is the applet's first paint(), which creates
a marker file in the source folder; both sides pay for it alike. The editor's side
counts from just before xdotool types Ctrl+C into its window.

Usage (needs xdotool; starts Xvfb itself when there is no display):
    bench/run_latency.py [build folder] [--runs N] [--jdk JDK] [--settle SECONDS]
                         [--one-editor]

--settle is the pause between the editor's window showing and Ctrl+C (a user reads
the text first); --settle 0 presses at once.

--one-editor: one editor for all runs, as a learner works: before each Ctrl+C a
line is changed in the text; the first two compiles are not counted (the editor's
warm compiler starts with the editor, and its spare console and spare viewer are
made after a run), the rest are set against the same floor. Between runs the
bench waits until the spares are ready and idle (a learner looks at the applet
for a while), so that their start never weighs on a floor run. It says how many
runs painted through the spare viewer, and the viewers' RSS at the end: the one
that showed the last applet, and the spare waiting for the next.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# Starts with a comment: a character typed at the end of the first line changes a
# line and nothing else.
APPLET_HEAD = "// run\n"
APPLET = """import java.applet.Applet;
import java.awt.Graphics;

public class Hello extends Applet {
\tpublic void paint(Graphics g) {
\t\tg.drawString("Hello", 20, 20);
\t\ttry (java.io.FileWriter w = new java.io.FileWriter(
\t\t\t\tnew java.io.File(System.getProperty("user.dir"), "painted.tmp"))) {
\t\t\tw.write(Long.toString(ProcessHandle.current().pid()));
\t\t} catch (java.io.IOException e) {
\t\t}
\t\tnew java.io.File(System.getProperty("user.dir"), "painted.tmp").renameTo(
\t\t\t\tnew java.io.File(System.getProperty("user.dir"), "painted"));
\t}
}
"""
PAGE = '<applet code="Hello.class" width= 300 height= 200></applet>\r\n'
TIMEOUT = 120


def wait_for(path, started):
    while not os.path.exists(path):
        if time.monotonic() - started > TIMEOUT:
            raise RuntimeError("no paint within %d s" % TIMEOUT)
        time.sleep(0.002)
    return time.monotonic() - started


def processes():
    """(pid, parent pid, command line) of every process."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        found.append((int(entry), ppid, [a.decode(errors="replace") for a in args if a]))
    return found


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        fields = stat[stat.rindex(")") + 2:].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def spare_viewer(used):
    """The pid of the viewer waiting in a spare console, or None. (A spare that was
    handed a page keeps its command line: `used` are those.)"""
    for pid, _, args in processes():
        if "rukoviewer.Main" in args and args[-1:] == ["--spare"] and pid not in used:
            return pid
    return None


def wait_for_spares(used, limit=20.0):
    """Until a spare viewer exists and has been idle for half a second; its pid."""
    started = time.monotonic()
    last, idle_since, pid = None, None, None
    while time.monotonic() - started < limit:
        pid = spare_viewer(used)
        ticks = cpu_ticks(pid) if pid else None
        now = time.monotonic()
        if ticks is not None and ticks == last:
            if now - idle_since >= 0.5:
                return pid
        else:
            last, idle_since = ticks, now
        time.sleep(0.05)
    return pid


def end_processes_in(folder):
    """Ends what a run started: every process of ours working in the source folder
    (the console and the viewer are detached from the editor)."""
    real = os.path.realpath(folder)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/cwd" % entry) == real:
                os.kill(int(entry), signal.SIGKILL)
        except OSError:
            pass


def clean(src):
    end_processes_in(src)
    for name in ("Hello.class", "painted", "painted.tmp"):
        try:
            os.remove(os.path.join(src, name))
        except FileNotFoundError:
            pass


def floor_run(build, jdk, src, env):
    clean(src)
    started = time.monotonic()
    subprocess.run([os.path.join(jdk, "bin", "javac"), "Hello.java"], cwd=src, env=env,
                   check=True, stderr=subprocess.DEVNULL)
    viewer = subprocess.Popen([os.path.join(build, "appletviewer"), "Hello.html"], cwd=src,
                              env=env, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = wait_for(os.path.join(src, "painted"), started)
    viewer.kill()
    viewer.wait()
    clean(src)
    return elapsed


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout.split()


def editor_run(build, src, env, settle):
    clean(src)
    source = os.path.join(src, "Hello.java")
    editor = subprocess.Popen([os.path.join(build, "rukojava"), source], env=env,
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The main window opens once the splash has gone.
        window = xdotool("search", "--sync", "--onlyvisible", "--name",
                         "^" + source + " - Ruko Java$")[0]
        time.sleep(settle)
        xdotool("windowfocus", "--sync", window)
        started = time.monotonic()
        xdotool("key", "ctrl+c")
        elapsed = wait_for(os.path.join(src, "painted"), started)
    finally:
        editor.kill()
        editor.wait()
        clean(src)
    return elapsed


def one_editor_runs(build, src, env, settle, runs, floor):
    """Ctrl+C → painted in one editor, run after run, each with a line changed first;
    a floor run (javac and the viewer by hand) between two, so that both see the
    same machine. Returns the editor's times from the third compile on, and the
    floors."""
    clean(src)
    source = os.path.join(src, "Hello.java")
    editor = subprocess.Popen([os.path.join(build, "rukojava"), source], env=env,
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    editors, floors = [], []
    through_spare = 0
    spare = None
    viewer = None
    used = set()
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name",
                         "^" + source + " - Ruko Java$")[0]
        time.sleep(settle)
        for i in range(runs + 2):
            if i > 0:
                spare = wait_for_spares(used)
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "ctrl+Home", "End")
            xdotool("type", str(i % 10))
            time.sleep(0.2)  # the key has reached the text
            for name in ("Hello.class", "painted"):
                try:
                    os.remove(os.path.join(src, name))
                except FileNotFoundError:
                    pass
            started = time.monotonic()
            xdotool("key", "ctrl+c")
            elapsed = wait_for(os.path.join(src, "painted"), started)
            with open(os.path.join(src, "painted")) as f:
                viewer = int(f.read().strip() or 0)
            used.add(viewer)
            if i >= 2:
                through_spare += viewer == spare
                editors.append(elapsed)
                floors.append(floor(elapsed))
        # The viewer that showed the last applet, and the spare made after it.
        time.sleep(0.5)
        shown_rss = rss_kb(viewer)
        waiting_rss = rss_kb(wait_for_spares(used))
    finally:
        editor.kill()
        editor.wait()
        clean(src)
    return editors, floors, through_spare, shown_rss, waiting_rss


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jdk", default=os.environ.get(
        "JAVA_HOME", "/usr/lib/jvm/java-17-openjdk-amd64"))
    parser.add_argument("--settle", type=float, default=1.0)
    parser.add_argument("--one-editor", action="store_true")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                               sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    # A desktop has a session bus; without one every Qt program launches its own.
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") and shutil.which("dbus-run-session"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                       os.path.abspath(__file__), *sys.argv[1:]])
    build = os.path.abspath(args.build)
    jdk = os.path.realpath(args.jdk)
    for needed in (os.path.join(build, "rukojava"), os.path.join(build, "appletviewer"),
                   os.path.join(jdk, "bin", "javac")):
        if not os.access(needed, os.X_OK):
            sys.exit("missing: " + needed)

    # The editor keeps its settings beside itself: a first start of its own, and the
    # folder as it was afterwards.
    settings = os.path.join(build, "ruko")
    kept = settings + ".run_latency-kept"
    if os.path.exists(settings):
        os.rename(settings, kept)
    work = tempfile.mkdtemp(prefix="run_latency-")
    try:
        src = os.path.join(work, "src")
        os.mkdir(src)
        with open(os.path.join(src, "Hello.java"), "w", newline="\r\n") as f:
            f.write((APPLET_HEAD if args.one_editor else "") + APPLET)
        with open(os.path.join(src, "Hello.html"), "w", newline="") as f:
            f.write(PAGE)
        env = dict(os.environ, JAVA_HOME=jdk, LC_ALL="C.UTF-8",
                   PATH=os.path.join(jdk, "bin") + os.pathsep + os.environ.get("PATH", ""))
        env.pop("QT_QPA_PLATFORM", None)
        # An edited text that is killed leaves a recovery file: kept apart from the user's.
        env["XDG_STATE_HOME"] = os.path.join(work, "state")
        if args.one_editor:
            floor_src = os.path.join(work, "floor")
            shutil.copytree(src, floor_src)
            print("run  floor_ms  editor_ms  ratio")
            shown = []

            def floor(elapsed):
                value = floor_run(build, jdk, floor_src, env)
                shown.append(1)
                print("%3d  %8.0f  %9.0f  %5.2f" % (len(shown), value * 1000, elapsed * 1000,
                                                     elapsed / value))
                return value

            editors, floors, through_spare, shown_rss, waiting_rss = one_editor_runs(
                build, src, env, args.settle, args.runs, floor)
            floor_ms, editor_ms = statistics.median(floors), statistics.median(editors)
            print("run_latency_one_editor: %.2f (median editor %.0f ms / floor %.0f ms, compiles"
                  " 3 to %d in one editor, %d of %d painted by the spare viewer, %s)"
                  % (editor_ms / floor_ms, editor_ms * 1000, floor_ms * 1000, args.runs + 2,
                     through_spare, len(editors), os.path.basename(jdk)))
            mb = lambda kb: "%.0f MB" % (kb / 1024) if kb else "none"
            print("spare_viewer_rss_mb after %d compiles: %s showing the last applet, %s waiting"
                  % (args.runs + 2, mb(shown_rss), mb(waiting_rss)))
            return
        floors, editors = [], []
        print("run  floor_ms  editor_ms  ratio")
        for i in range(args.runs):
            floors.append(floor_run(build, jdk, src, env))
            editors.append(editor_run(build, src, env, args.settle))
            print("%3d  %8.0f  %9.0f  %5.2f" % (i + 1, floors[-1] * 1000, editors[-1] * 1000,
                                                 editors[-1] / floors[-1]))
        floor, editor = statistics.median(floors), statistics.median(editors)
        print("run_latency: %.2f (median editor %.0f ms / floor %.0f ms, %d runs, settle %.1f s,"
              " %s)" % (editor / floor, editor * 1000, floor * 1000, args.runs, args.settle,
                        os.path.basename(jdk)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(settings, ignore_errors=True)
        if os.path.exists(kept):
            os.rename(kept, settings)


if __name__ == "__main__":
    main()
