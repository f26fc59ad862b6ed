#!/usr/bin/env python3
"""Pauses and memory of a long Strellix run against the terminal stand-in, through strellix-headless.

Runs the built program (build/bin/strellix-headless) in a fresh folder at a fixed target rate
(default 30,000 a second) against a terminal without a capacity limit, with the example's kill
share (send-trans-approach 1, kill-order-percent 30; 5% of the orders filled), so that the
live book grows by about 10,000 orders a second and passes the points where a table that
doubled at once would stall (1,048,576 live orders and every doubling after it). Order
statistics on, the transaction log off. Reads the process's resident memory every second.

Prints:
  - the worst pause of a send over the whole run (how long after the moment the sending loop
    could have sent it a send went out: the previous send, the slice's planned start, the
    paced time; a pause of the sender, of a lock it waits for or of the machine shows here,
    counted once), when it came and the live orders then, and how many pauses passed 1, 10
    and 100 ms (the results JSON's counts.send_pauses);
  - the worst and the 99th-percentile lateness of a send (how long after its intended time it
    went out; once the sender falls behind, every later send is late by as much, so this adds
    up pauses instead of showing one), the longest reply and placement times, and the
    transactions still unanswered at Stop;
  - from the per-second series of the results: the seconds in which fewer than half the
    target rate was answered (a pause of a second or more of the sender, the terminal or the
    callbacks shows as such a second), the slowest second and the second with the longest
    99th-percentile reply time, each with the live orders at that moment;
  - the live orders at the end and the resident memory a live order costs (the growth of
    resident memory over the growth of the live book, from the tenth second to the end).
A stall of the machine itself (other programs taking the cores) shows in the same figures:
note the load average the script prints.

Usage: bench/strellix_headless_stalls.py [--build build] [--seconds 600] [--rate 30000]
                                         [--kill-percent 30]
"""
import argparse
import csv
import json
import os
import re
import subprocess
import sys
import threading
import time

from strellix_bench_run import program, run_folder, settings, terminal

def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--rate", type=int, default=30000)
    parser.add_argument("--kill-percent", type=int, default=30)
    args = parser.parse_args()
    headless = program(args.build)
    with run_folder("strellix-stalls-",
                    settings("stall benchmark", args.rate, kill_percent=args.kill_percent),
                    terminal(fill_percent=5)) as folder:
        command = [headless, "--settings", "settings.ini", "--seconds", str(args.seconds),
                   "--json", "results.json", "--csv", "series.csv"]
        process = subprocess.Popen(command, cwd=folder,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   errors="replace")
        samples = []  # (seconds, live orders, resident KiB)
        lines = []

        def read_status():
            for line in process.stdout:
                lines.append(line)
                match = re.match(r"\s*([0-9]+) s .* active ([0-9]+) ", line)
                if match:
                    samples.append((int(match.group(1)), int(match.group(2)),
                                    resident_kib(process.pid)))
        reader = threading.Thread(target=read_status)
        reader.start()
        peak = 0
        while process.poll() is None:
            peak = max(peak, resident_kib(process.pid) or 0)
            time.sleep(0.5)
        reader.join()
        err = process.stderr.read()
        if process.returncode != 0:
            sys.exit(f"strellix-headless failed ({process.returncode}):\n{err}")
        with open(os.path.join(folder, "results.json")) as f:
            results = json.load(f)
        with open(os.path.join(folder, "series.csv")) as f:
            series = list(csv.DictReader(f))

    out = "".join(lines)

    def live_at(t):
        before = [s for s in samples if s[0] <= t]
        return before[-1][1] if before else 0

    sent = int(re.search(r"\n  sent: +([0-9]+)", out).group(1))
    received = int(re.search(r"\n  received: +([0-9]+)", out).group(1))
    lateness = results["counts"]["late_sends"]
    print(f"load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"run: {args.seconds} s at {args.rate}/s, kill-order-percent {args.kill_percent}")
    print(f"sent {sent}, received {received}, unanswered at Stop {sent - received}")
    if lateness["count"] or lateness["max_us"]:
        print(f"send lateness: worst {lateness['max_us'] / 1000:.1f} ms, "
              f"p99 {lateness['p99_us'] / 1000:.1f} ms, median {lateness['p50_us'] / 1000:.2f} ms")
    pauses = results["counts"].get("send_pauses")
    if pauses:
        print(f"worst pause of a send: {pauses['max_us'] / 1000:.1f} ms at {pauses['max_at_s']:.1f} s "
              f"({live_at(pauses['max_at_s'])} live orders); pauses over 1 ms: "
              f"{pauses['over_1ms']} ({pauses['over_1ms_total_us'] / 1e6:.2f} s together), "
              f"over 10 ms: {pauses['over_10ms']}, over 100 ms: {pauses['over_100ms']}")
    for name in ("placed", "placement"):
        entry = results.get(name)
        if entry and entry.get("max_us") is not None:
            print(f"{name} time: worst {entry['max_us'] / 1000:.1f} ms, "
                  f"p99 {entry['p99_us'] / 1000:.1f} ms")
    rows = [r for r in series if float(r["time_s"]) > 2.0]
    if rows:
        slow = [r for r in rows if int(r["replies"]) < args.rate / 2]
        worst = min(rows, key=lambda r: int(r["replies"]))
        longest = max(rows, key=lambda r: int(r["placed_p99_us"]))
        print(f"seconds with fewer than half the rate answered: {len(slow)} of {len(rows)}"
              + (" (at " + ", ".join(f"{float(r['time_s']):.0f} s" for r in slow[:12])
                 + (" ..." if len(slow) > 12 else "") + ")" if slow else ""))
        print(f"slowest second: {int(worst['replies'])} replies, "
              f"{int(worst['sent'])} sends, at {float(worst['time_s']):.0f} s "
              f"({live_at(float(worst['time_s']))} live orders)")
        print(f"longest p99 reply time of a second: {int(longest['placed_p99_us']) / 1000:.0f} ms "
              f"at {float(longest['time_s']):.0f} s ({live_at(float(longest['time_s']))} live orders)")
    usable = [s for s in samples if s[2] is not None and s[0] >= 10]
    if len(usable) >= 2 and usable[-1][1] > usable[0][1]:
        first, last = usable[0], usable[-1]
        per_order = (last[2] - first[2]) * 1024 / (last[1] - first[1])
        print(f"live orders at the end {last[1]}; resident memory {last[2] / 1024:.0f} MiB, "
              f"peak {peak / 1024:.0f} MiB; {per_order:.0f} bytes a live order "
              f"(growth from {first[0]} s to {last[0]} s)")


if __name__ == "__main__":
    main()
