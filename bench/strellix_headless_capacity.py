#!/usr/bin/env python3
"""Max mode of strellix-headless against terminals of known capacity and latency.

Runs the built program (build/bin/strellix-headless --max) in fresh folders against the
terminal stand-in set to each capacity and latency, and prints for each run:
  - the capacity the search found (the rate of the journal's capacity report) and its ratio
    to the terminal's capacity;
  - the rate held after the search, and the orders queue when the hold began and ended;
  - the reply and placement times (average and maximum) against the configured latency;
  - the replies received against the transactions sent.

Each search starts at half the capacity and steps by 2% of it a second, so that it reaches
the capacity in about 25 seconds whatever the capacity; the hold lasts --hold seconds.

Usage: bench/strellix_headless_capacity.py [--build build] [--capacities 500,1000,3000]
           [--latencies 2,10,50] [--jitter 1] [--hold 10] [--log]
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
AppTitle=capacity benchmark
TALVO=../terminal
trans-per-second={start}
trans-threshold=100000
calc-orders-stat=1
send-new-order=1
kill-orders=1
write-log=0
write-orders-to-log=0
write-transactions-to-log={log}
write-to-error-log=1
send-trans-approach=1
kill-order-percent=30
stat-log-timeout=60
max-stat-log-timeout=60
trans-count-increment=0
trans-count-increment-interval=0
time-shift=0
max-trans-count-increment={step}
max-trans-count-increment-interval=1
max-limit=50
max-duration={hold}
cancel-orders-after-max=1

""" + INSTRUMENTS

TERMINAL = "[terminal]\ncapacity = {capacity}\nlatency-ms = {latency}\njitter-ms = {jitter}\n"


def run(program, capacity, latency, jitter, hold, log):
    folder = tempfile.mkdtemp(prefix="strellix-capacity-")
    try:
        os.makedirs(os.path.join(folder, "strellix"))
        os.makedirs(os.path.join(folder, "terminal"))
        step = max(1, capacity // 50)
        with open(os.path.join(folder, "strellix", "settings.ini"), "w") as f:
            f.write(SETTINGS.format(start=capacity // 2, step=step, hold=hold,
                                    log=1 if log else 0))
        with open(os.path.join(folder, "terminal", "talvolink.ini"), "w") as f:
            f.write(TERMINAL.format(capacity=capacity, latency=latency, jitter=jitter))
        command = [program, "--settings", "settings.ini", "--seconds", str(120 + hold), "--max"]
        result = subprocess.run(command, cwd=os.path.join(folder, "strellix"),
                                capture_output=True, text=True, errors="replace")
        if result.returncode != 0:
            sys.exit(f"strellix-headless failed ({result.returncode}):\n{result.stderr}")
        return result.stdout
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def duration_ms(text):
    """'mm:ss.mmm' in milliseconds."""
    match = re.match(r"(\d+):(\d+)\.(\d+)", text)
    if not match:
        return float("nan")
    return int(match.group(1)) * 60000 + int(match.group(2)) * 1000 + int(match.group(3))


def times(line_name, out):
    match = re.search(line_name + r": +average ([0-9:.]+), minimum ([0-9:.]+), maximum ([0-9:.]+)",
                      out)
    if not match:
        return float("nan"), float("nan")
    return duration_ms(match.group(1)), duration_ms(match.group(3))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--capacities", default="500,1000,3000")
    parser.add_argument("--latencies", default="2,10,50")
    parser.add_argument("--jitter", type=int, default=1)
    parser.add_argument("--hold", type=int, default=10)
    parser.add_argument("--log", action="store_true", help="write-transactions-to-log on")
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build, "bin", "strellix-headless"))
    if not os.path.exists(program):
        sys.exit(f"{program} not found: build the strellix-headless target first")

    print(f"{'capacity':>8} {'lat ms':>6} {'found':>6} {'ratio':>6} {'held':>6} "
          f"{'hold queue start/end':>21} {'reply avg/max ms':>17} "
          f"{'placement avg/max ms':>21} {'sent':>8} {'received':>8}")
    for capacity in [int(c) for c in args.capacities.split(",")]:
        for latency in [int(l) for l in args.latencies.split(",")]:
            out = run(program, capacity, latency, args.jitter, args.hold, args.log)
            found = re.search(r"capacity found: +(\d+) transactions/s", out)
            found = int(found.group(1)) if found else 0
            held = re.search(r"rate of (\d+)/s was held", out)
            held = int(held.group(1)) if held else 0
            hold = re.search(r"queue during hold: +(\d+) at its start, (\d+) at its end", out)
            if hold:
                end = int(hold.group(2))
                queue_text = f"{hold.group(1)}/{end}"
            else:
                queue_text = "-"
            reply = times("reply with an order", out)
            placement = times("order placement", out)
            sent = int(re.search(r"\n  sent: +(\d+)", out).group(1))
            received = int(re.search(r"\n  received: +(\d+)", out).group(1))
            print(f"{capacity:>8} {latency:>6} {found:>6} {found / capacity:>6.3f} {held:>6} "
                  f"{queue_text:>21} {reply[0]:>8.0f}/{reply[1]:<8.0f} "
                  f"{placement[0]:>10.0f}/{placement[1]:<10.0f} {sent:>8} {received:>8}",
                  flush=True)


if __name__ == "__main__":
    main()
