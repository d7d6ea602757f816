#!/usr/bin/env python3
"""console_output: what a program's endless output costs in the console.

Prints two figures from one run:
  console_200k_lines_over_xterm     the time a Java program printing 200,000 lines
                                    takes in the console, over the same program in
                                    xterm on the same display (runs alternate; the
                                    medians are compared). Goal: <= 1.0
  console_rss_after_20s_endless_mb  the console's resident memory after an endless
                                    println loop has run for 20 s. Goal: <= 150

Each run counts from starting the window until the line after the program has run
(a marker file), so both sides pay for their window and the JVM alike.

Usage (needs xterm; starts Xvfb itself when there is no display):
    bench/console_output.py [build folder] [--runs N] [--jdk JDK] [--seconds S]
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

LINES = """public class Lines {
    public static void main(String[] args) {
        int n = Integer.parseInt(args[0]);
        for (int i = 0; i < n; i++)
            System.out.println("line " + i + " of the output");
    }
}
"""
ENDLESS = """public class Endless {
    public static void main(String[] args) {
        for (long i = 0;; i++)
            System.out.println(i);
    }
}
"""
TIMEOUT = 300


def wait_for(path, started):
    while not os.path.exists(path):
        if time.monotonic() - started > TIMEOUT:
            raise RuntimeError("no marker within %d s" % TIMEOUT)
        time.sleep(0.005)
    return time.monotonic() - started


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def end(process):
    # The console puts each program in a group of its own.
    for child in children(process.pid):
        for target in (-child, child):
            try:
                os.kill(target, signal.SIGKILL)
            except OSError:
                pass
    process.kill()
    process.wait()


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def console_env(program_line):
    env = dict(os.environ)
    env["RUKOJAVA_PROGRAM_LINE"] = str(program_line)
    for name in ("RUKOJAVA_EDITOR_LINK", "RUKOJAVA_CONSOLE_ID", "RUKOJAVA_COMPILE_ONLY"):
        env.pop(name, None)
    return env


def write_script(path, lines):
    with open(path, "w", newline="") as script:
        script.write("".join(line + "\r\n" for line in lines))


def console_run(console, java, work, count):
    done = os.path.join(work, "done")
    if os.path.exists(done):
        os.remove(done)
    script = os.path.join(work, "jav.bat")
    write_script(script, ["", "cd " + work, '"%s" Lines %d' % (java, count),
                          "/usr/bin/touch done"])
    started = time.monotonic()
    process = subprocess.Popen([console, script], env=console_env(3),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return wait_for(done, started)
    finally:
        end(process)


def xterm_run(java, work, count):
    done = os.path.join(work, "done")
    if os.path.exists(done):
        os.remove(done)
    command = 'cd "%s" && "%s" Lines %d; touch done' % (work, java, count)
    started = time.monotonic()
    process = subprocess.Popen(["xterm", "-e", "/bin/sh", "-c", command],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return wait_for(done, started)
    finally:
        process.wait(TIMEOUT)


def endless_rss(console, java, work, seconds):
    script = os.path.join(work, "endless.bat")
    write_script(script, ["", "cd " + work, '"%s" Endless' % java])
    process = subprocess.Popen([console, script], env=console_env(3),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        if process.poll() is not None:
            raise RuntimeError("the console ended early")
        return rss_mb(process.pid)
    finally:
        end(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jdk", default=os.environ.get("JAVA_HOME") or
                        "/usr/lib/jvm/java-17-openjdk-amd64")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--lines", type=int, default=200000)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                               sys.executable] + sys.argv)
    if not shutil.which("xterm"):
        sys.exit("console_output: xterm is needed for the comparison")
    console = os.path.abspath(os.path.join(args.build, "rukojava-console"))
    java = os.path.join(args.jdk, "bin", "java")
    javac = os.path.join(args.jdk, "bin", "javac")

    work = tempfile.mkdtemp(prefix="console_output-")
    try:
        for name, text in (("Lines", LINES), ("Endless", ENDLESS)):
            with open(os.path.join(work, name + ".java"), "w") as source:
                source.write(text)
        subprocess.run([javac, "Lines.java", "Endless.java"], cwd=work, check=True)

        consoles, xterms = [], []
        for _ in range(args.runs):
            xterms.append(xterm_run(java, work, args.lines))
            consoles.append(console_run(console, java, work, args.lines))
        ratio = statistics.median(consoles) / statistics.median(xterms)
        rss = endless_rss(console, java, work, args.seconds)

        print("console %s s, xterm %s s" % (
            " ".join("%.2f" % t for t in consoles), " ".join("%.2f" % t for t in xterms)))
        print("%-36s %8.2f   (goal <= 1.0)" % ("console_200k_lines_over_xterm", ratio))
        print("%-36s %8.1f   (goal <= 150)" % (
            "console_rss_after_%ds_endless_mb" % round(args.seconds), rss))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
