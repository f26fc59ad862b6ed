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
import re
import subprocess
import sys

from strellix_bench_run import program, run_folder, settings, terminal

def run(program, capacity, latency, jitter, hold, log):
    with run_folder("strellix-capacity-",
                    settings("capacity benchmark", capacity // 2, log=log,
                             max_step=max(1, capacity // 50), max_hold=hold, cancel=True),
                    terminal(capacity, latency, jitter)) as folder:
        command = [program, "--settings", "settings.ini", "--seconds", str(120 + hold), "--max"]
        result = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                                errors="replace")
        if result.returncode != 0:
            sys.exit(f"strellix-headless failed ({result.returncode}):\n{result.stderr}")
        return result.stdout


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
    headless = program(args.build)

    print(f"{'capacity':>8} {'lat ms':>6} {'found':>6} {'ratio':>6} {'held':>6} "
          f"{'hold queue start/end':>21} {'reply avg/max ms':>17} "
          f"{'placement avg/max ms':>21} {'sent':>8} {'received':>8}")
    for capacity in [int(c) for c in args.capacities.split(",")]:
        for latency in [int(l) for l in args.latencies.split(",")]:
            out = run(headless, capacity, latency, args.jitter, args.hold, args.log)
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
