#!/usr/bin/env python3
"""Morvane's INI read + write against Python's configparser on the same large file.

Generates an INI file of 10,000 sections x 100 lines (1,000,000 lines: a comment, a header and
98 parameters per section, some with blanks around '=' and Cyrillic cp1251 text), then times
  - Morvane: build/bin/ini_roundtrip (read the file into the image, write it back),
  - configparser (strict=False, interpolation=None): read the file, write it back,
  - a plain file copy, for scale,
each the best of RUNS runs, and prints the times, the ratio configparser / Morvane,
Morvane's peak memory, and whether the targets are met: at least RATIO_TARGET times faster
than configparser, a peak memory of at most MEMORY_TARGET times the input's size.

    python3 bench/ini_roundtrip.py [--binary build/bin/ini_roundtrip] [--runs 3] [--dir DIR]
"""
import argparse
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

SECTIONS = 10_000
# What Morvane is meant to reach; the output says whether it did (the run never fails on it).
RATIO_TARGET = 20
MEMORY_TARGET = 3
KEYS = 98


def generate(path):
    cyrillic = "\u0417\u043d\u0430\u0447\u0435\u043d\u0438\u0435"  # a Russian word
    with open(path, "w", encoding="cp1251", newline="\r\n") as f:
        for s in range(SECTIONS):
            f.write(f"; section {s}: {cyrillic}\n")
            f.write(f"[Section{s}]\n")
            for k in range(KEYS):
                if k % 10 == 0:
                    f.write(f"key{k} = {cyrillic} {s}.{k}\n")
                else:
                    f.write(f"key{k}=value{s}_{k}\n")


def time_configparser(src, dst, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        parser = configparser.ConfigParser(strict=False, interpolation=None)
        with open(src, encoding="cp1251") as f:
            parser.read_file(f)
        with open(dst, "w", encoding="cp1251") as f:
            parser.write(f)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def time_copy(src, dst, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        shutil.copyfile(src, dst)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--binary", default=os.path.join(root, "build", "bin", "ini_roundtrip"))
    args.add_argument("--runs", type=int, default=3)
    args.add_argument("--dir", default=None, help="folder for the files (default: a temporary one)")
    opts = args.parse_args()
    if not os.path.exists(opts.binary):
        sys.exit(f"{opts.binary} not found: build it with "
                 "'cmake --build --preset default --target ini_roundtrip'")

    work = opts.dir or tempfile.mkdtemp(prefix="ini_roundtrip_")
    os.makedirs(work, exist_ok=True)
    try:
        src = os.path.join(work, "big.ini")
        generate(src)
        with open(src, "rb") as f:
            lines = sum(1 for _ in f)
        size_mib = os.path.getsize(src) / (1 << 20)

        out = subprocess.run([opts.binary, src, os.path.join(work, "morvane.ini"), str(opts.runs)],
                             check=True, capture_output=True, text=True).stdout
        figures = dict(item.split("=") for item in out.split())
        morvane = float(figures["total_s"])
        python = time_configparser(src, os.path.join(work, "python.ini"), opts.runs)
        copy = time_copy(src, os.path.join(work, "copy.ini"), opts.runs)

        print(f"input: {lines} lines, {size_mib:.1f} MiB; best of {opts.runs} runs")
        print(f"morvane read+write : {morvane:.3f} s  (read {figures['read_s']} s, "
              f"write {figures['write_s']} s; {figures['sections']} sections, "
              f"{figures['parameters']} parameters)")
        print(f"configparser       : {python:.3f} s")
        print(f"file copy          : {copy:.3f} s")
        ratio = python / morvane
        peak = int(figures["peak_rss_kib"]) / 1024
        print(f"ratio configparser/morvane: {ratio:.1f}x")
        print(f"morvane peak memory: {peak:.1f} MiB ({peak / size_mib:.2f}x the input)")
        print(f"target speed  (>= {RATIO_TARGET}x configparser)   : "
              f"{'met' if ratio >= RATIO_TARGET else 'NOT MET'}")
        print(f"target memory (<= {MEMORY_TARGET}x the input's size): "
              f"{'met' if peak <= MEMORY_TARGET * size_mib else 'NOT MET'}")
    finally:
        if opts.dir is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
