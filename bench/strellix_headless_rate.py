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
import re
import shutil
import subprocess
import sys

from strellix_bench_run import program, run_folder, settings, terminal

def run(program, rate, seconds, max_mode):
    with run_folder("strellix-rate-", settings("rate benchmark", rate),
                    terminal(fill_percent=5)) as folder:
        command = [program, "--settings", "settings.ini", "--seconds", str(seconds)]
        if max_mode:
            command.append("--max")
        timer = shutil.which("time", path="/usr/bin")
        if timer:
            command = [timer, "-f", "peak-rss-kib %M"] + command
        result = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                                errors="replace")
        if result.returncode != 0:
            sys.exit(f"strellix-headless failed ({result.returncode}):\n{result.stderr}")
        return result.stdout, result.stderr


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
    headless = program(args.build)

    print(f"{'target/s':>9} {'sent/s':>9} {'ratio':>6} {'replies/s':>10} {'peak RSS MiB':>13}")
    for rate in [int(r) for r in args.rates.split(",")]:
        out, err = run(headless, rate, args.seconds, False)
        seconds = figure(r"Summary: ([0-9.]+) s", out)
        sent = figure(r"\n  sent: +([0-9]+)", out, int)
        received = figure(r"\n  received: +([0-9]+)", out, int)
        rss = figure(r"peak-rss-kib ([0-9]+)", err, int)
        achieved = sent / seconds
        print(f"{rate:>9} {achieved:>9.0f} {achieved / rate:>6.3f} {received / seconds:>10.0f} "
              f"{(rss / 1024) if rss else float('nan'):>13.1f}")

    if not args.no_max:
        out, err = run(headless, 1000, max(args.seconds, 60), True)
        capacity = re.search(r"capacity found: +(.*)", out).group(1)
        throughput = re.search(r"reply throughput: +(.*)", out).group(1)
        print(f"max mode (no capacity limit, +2000/s a second): capacity found {capacity}")
        print(f"  reply throughput: {throughput}")


if __name__ == "__main__":
    main()
