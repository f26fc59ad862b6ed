#!/usr/bin/env python3
"""Morvane converting thousands of small files by one scheme: time and memory against the count.

Generates FILES small INI files (about 40 bytes each: one section, two settings) in one folder
and a scheme with one File element per file (each renames a setting and adds one), then times
the whole program run, each the best of RUNS runs on a fresh copy of the files:
  - check:      morvane scheme.xml -fdir DIR -check
  - conversion: morvane scheme.xml -fdir DIR            (backups kept, as a user runs it)
  - pattern:    the same work by a scheme of one File element and -files 'files/host[0-9]+\.ini/'
                (check and conversion)
and prints the wall and CPU times, the peak memory of each (the largest of its runs, read in a child of
its own so that one run's peak is not another's), and whether the targets are met: each under
TIME_TARGET seconds and MEMORY_TARGET_MB. With --counts 1000,2000,4000 it runs the series and
prints the time per file, which stays flat when the cost is linear in the count.

    python3 bench/morvane_many_files.py [--binary build/bin/morvane] [--counts 4000] [--runs 3]
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from process_measure import best_of  # noqa: E402

TIME_TARGET = 2.0
MEMORY_TARGET_MB = 100


def write_inputs(folder, count):
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        with open(os.path.join(folder, f"host{i:05d}.ini"), "w", newline="\r\n") as f:
            f.write(f"[Main]\nName=host{i}\nPort={1000 + i % 1000}\n")


def write_scheme(path, count, pattern):
    with open(path, "w", encoding="cp1251") as f:
        f.write('<?xml version="1.0" encoding="windows-1251"?>\n<Convert>\n')
        actions = ('    <Section section_name="Main">\n'
                   '      <Setting setting_name="Port" setting_to="ListenPort"/>\n'
                   '      <Setting setting_name="Enabled" setting_to="+" setting_value="1"/>\n'
                   '    </Section>\n')
        if pattern:
            f.write('  <File name="files/host00000.ini">\n' + actions + '  </File>\n')
        else:
            for i in range(count):
                f.write(f'  <File name="files/host{i:05d}.ini">\n' + actions + '  </File>\n')
        f.write("</Convert>\n")




def measure(binary, work, count, runs, pattern, check):
    scheme = os.path.join(work, "scheme.xml")

    def prepare():
        shutil.rmtree(work, ignore_errors=True)
        write_inputs(os.path.join(work, "files"), count)
        write_scheme(scheme, count, pattern)

    command = [binary, scheme, "-fdir", work] + (["-check"] if check else [])
    if pattern:
        command += ["-files", "files/host[0-9]+\\.ini/"]
    return best_of(runs, command, 2 if check else 0, prepare)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/bin/morvane")
    parser.add_argument("--counts", default="4000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", help="work folder (default: a temporary one)")
    parser.add_argument("--no-pattern", action="store_true",
                        help="skip the run with one File element for every file")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    work = args.dir or tempfile.mkdtemp(prefix="morvane-many-")
    met = True
    for count in (int(c) for c in args.counts.split(",")):
        kinds = [("check", False, True), ("conversion", False, False)]
        if not args.no_pattern:
            kinds += [("pattern check", True, True), ("pattern conversion", True, False)]
        for name, pattern, check in kinds:
            seconds, cpu, mb = measure(binary, os.path.join(work, "run"), count, args.runs, pattern,
                                  check)
            ok = seconds < TIME_TARGET and mb < MEMORY_TARGET_MB
            met = met and ok
            print(f"{count:6d} files, {name:18s}: {seconds:7.3f} s "
                  f"({seconds / count * 1e6:6.1f} us a file), CPU {cpu:6.3f} s, peak {mb:6.1f} MiB"
                  f"{'' if ok else '  (target missed)'}")
    if not args.dir:
        shutil.rmtree(work, ignore_errors=True)
    print(f"targets (each under {TIME_TARGET} s and {MEMORY_TARGET_MB} MB): "
          f"{'met' if met else 'missed'}")


if __name__ == "__main__":
    main()
