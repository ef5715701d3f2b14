#!/usr/bin/env python3
"""Measures the intro on a real X screen (an Xvfb of its own, 1024x768x24) beside a bare SDL
program that presents a 320x240 streaming texture at the same size and rate:

  - vertical blanks of the emulated 60 Hz display that passed without a flip, in the measured
    stretch of the show and over the whole run (set-up and the first present included),
  - the CPU share of the whole process over the same stretch of the show,
  - the time from exec to the first flip (to the first present, for the bare program).

Run from the repository's root after a build:  bench/measure_show.py [seconds]  (60 by default).
Both run under the same load; say what else the machine was doing when you quote the figures.
"""
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
TICKS = os.sysconf("SC_CLK_TCK")
SHOW_STARTS_AFTER = 8  # seconds after exec: set-up, the opening and the calibration are over
REFRESH_HZ = 60  # the emulated display's rate, the SDL host's default and the bare program's


def missed_between(values, begin_ns, end_ns):
    """Blanks missed from `begin_ns` to `end_ns` (wall clock), from the statistics' gaps: blank b
    came (b - first_blank) / REFRESH_HZ seconds after the first flip."""
    first_ns, first_blank = int(values["first_flip_unix_ns"]), int(values["first_blank"])
    missed = 0
    for gap in filter(None, values["missed_at"].split(",")):
        blank, count = map(int, gap.split("+"))
        for b in range(blank, blank + count):
            at_ns = first_ns + (b - first_blank) * 1_000_000_000 // REFRESH_HZ
            missed += begin_ns <= at_ns < end_ns
    return missed


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = os.read(read_end, 16).decode().strip()
    os.close(read_end)
    display = ":" + number
    # The server has said its number; wait until it takes a client, as the programs measured
    # give up at once when it does not.
    for _ in range(100):
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            break
        time.sleep(0.1)
    return server, display


def run_measured(command, env, stats_file, begin, seconds, end_with_escape):
    """Starts `command`, measures its CPU share from `begin` to `begin + seconds` seconds after
    exec, ends it, and returns (cpu share, stats line, milliseconds from exec to first flip)."""
    errors = open(stats_file + ".stderr", "w+")
    exec_ns = time.time_ns()
    process = subprocess.Popen(command, env=env, cwd=env["BREVANTIC_RUN_DIR"], stderr=errors)
    time.sleep(begin)
    cpu_before, wall_before = cpu_seconds(process.pid), time.monotonic()
    stretch_begin_ns = time.time_ns()
    time.sleep(seconds)
    cpu_after, wall_after = cpu_seconds(process.pid), time.monotonic()
    stretch_end_ns = time.time_ns()
    if end_with_escape:
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=False)
    status = process.wait(timeout=60)
    if not os.path.exists(stats_file):
        errors.seek(0)
        sys.exit(f"{os.path.basename(command[0])} ended with status {status} and left no frame "
                 f"statistics; its stderr:\n{errors.read()[-2000:]}")
    errors.close()
    with open(stats_file) as stats:
        line = stats.read().strip().splitlines()[-1]
    values = dict(item.split("=") for item in line.split())
    first_flip_ms = (int(values["first_flip_unix_ns"]) - exec_ns) / 1e6
    share = (cpu_after - cpu_before) / (wall_after - wall_before)
    return share, values, first_flip_ms, missed_between(values, stretch_begin_ns, stretch_end_ns)


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    server, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11",
                       SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                       BREVANTIC_RUN_DIR=folder)
            bare_stats = os.path.join(folder, "bare.txt")
            bare = run_measured([os.path.join(BUILD, "bare_present"),
                                 str(SHOW_STARTS_AFTER + seconds + 1)],
                                dict(env, BREVANTIC_FRAME_STATS=bare_stats), bare_stats,
                                SHOW_STARTS_AFTER, seconds, False)
            subprocess.run(["cp", os.path.join(ROOT, "kavrin.dat"), folder], check=True)
            intro_stats = os.path.join(folder, "intro.txt")
            intro = run_measured([os.path.join(BUILD, "brevantic-intro")],
                                 dict(env, BREVANTIC_FRAME_STATS=intro_stats), intro_stats,
                                 SHOW_STARTS_AFTER, seconds, True)
            with open(os.path.join(folder, "kavrin.log"), newline="") as log:
                log_lines = [l.strip() for l in log if "FPS" in l]
    finally:
        server.terminate()
        server.wait()

    print(f"{seconds} s of show, measured from {SHOW_STARTS_AFTER} s after exec, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'':24}{'intro':>12}{'bare SDL':>12}")
    print(f"{'CPU share of a core':24}{intro[0]:>12.3f}{bare[0]:>12.3f}"
          f"   ratio {intro[0] / bare[0] if bare[0] else float('inf'):.2f}")
    print(f"{'flips':24}{intro[1]['flips']:>12}{bare[1]['flips']:>12}")
    print(f"{'missed blanks, stretch':24}{intro[3]:>12}{bare[3]:>12}")
    print(f"{'missed blanks, whole run':24}{intro[1]['missed_blanks']:>12}"
          f"{bare[1]['missed_blanks']:>12}")
    print(f"{'exec to first flip, ms':24}{intro[2]:>12.1f}{bare[2]:>12.1f}")
    print("run log: " + "; ".join(log_lines))


if __name__ == "__main__":
    main()
