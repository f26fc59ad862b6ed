#!/usr/bin/env python3
"""End-to-end rate of Strellix against the terminal stand-in, through strellix-headless.

Runs the built program (build/bin/strellix-headless) in fresh folders against a terminal with
no capacity limit, with order statistics on (every reply and order event tracked):
  - at fixed target rates (default 1000 and 30000 a second): the achieved send rate and its
    ratio to the target, the replies per second, and the peak memory of the run;
  - with --max: the rate max mode finds and the reply throughput while it holds it.

Usage: bench/strellix_headless_rate.py [--build build] [--seconds 10] [--rates 1000,30000]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from strellix_bench_instruments import INSTRUMENTS

SETTINGS = """[GENERAL]
AppTitle=rate benchmark
TALVO=../terminal
trans-per-second={rate}
trans-threshold=100000
calc-orders-stat=1
send-new-order=1
kill-orders=1
write-log=0
write-orders-to-log=0
write-transactions-to-log=0
write-to-error-log=1
send-trans-approach=1
kill-order-percent=30
stat-log-timeout=60
max-stat-log-timeout=60
trans-count-increment=0
trans-count-increment-interval=0
time-shift=0
max-trans-count-increment=2000
max-trans-count-increment-interval=1
max-limit=50
max-duration=5
cancel-orders-after-max=0

""" + INSTRUMENTS

TERMINAL = "[terminal]\ncapacity = 0\nlatency-ms = 1\nfill-percent = 5\nfill-after-ms = 500\n"


def run(program, rate, seconds, max_mode):
    folder = tempfile.mkdtemp(prefix="strellix-rate-")
    try:
        os.makedirs(os.path.join(folder, "strellix"))
        os.makedirs(os.path.join(folder, "terminal"))
        with open(os.path.join(folder, "strellix", "settings.ini"), "w") as f:
            f.write(SETTINGS.format(rate=rate))
        with open(os.path.join(folder, "terminal", "talvolink.ini"), "w") as f:
            f.write(TERMINAL)
        command = [program, "--settings", "settings.ini", "--seconds", str(seconds)]
        if max_mode:
            command.append("--max")
        timer = shutil.which("time", path="/usr/bin")
        if timer:
            command = [timer, "-f", "peak-rss-kib %M"] + command
        result = subprocess.run(command, cwd=os.path.join(folder, "strellix"),
                                capture_output=True, text=True, errors="replace")
        if result.returncode != 0:
            sys.exit(f"strellix-headless failed ({result.returncode}):\n{result.stderr}")
        return result.stdout, result.stderr
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def figure(pattern, text, convert=float):
    match = re.search(pattern, text)
    return convert(match.group(1)) if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--rates", default="1000,30000")
    parser.add_argument("--no-max", action="store_true", help="skip the max-mode run")
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build, "bin", "strellix-headless"))
    if not os.path.exists(program):
        sys.exit(f"{program} not found: build the strellix-headless target first")

    print(f"{'target/s':>9} {'sent/s':>9} {'ratio':>6} {'replies/s':>10} {'peak RSS MiB':>13}")
    for rate in [int(r) for r in args.rates.split(",")]:
        out, err = run(program, rate, args.seconds, False)
        seconds = figure(r"Summary: ([0-9.]+) s", out)
        sent = figure(r"\n  sent: +([0-9]+)", out, int)
        received = figure(r"\n  received: +([0-9]+)", out, int)
        rss = figure(r"peak-rss-kib ([0-9]+)", err, int)
        achieved = sent / seconds
        print(f"{rate:>9} {achieved:>9.0f} {achieved / rate:>6.3f} {received / seconds:>10.0f} "
              f"{(rss / 1024) if rss else float('nan'):>13.1f}")

    if not args.no_max:
        out, err = run(program, 1000, max(args.seconds, 60), True)
        capacity = re.search(r"capacity found: +(.*)", out).group(1)
        throughput = re.search(r"reply throughput: +(.*)", out).group(1)
        print(f"max mode (no capacity limit, +2000/s a second): capacity found {capacity}")
        print(f"  reply throughput: {throughput}")


if __name__ == "__main__":
    main()
