#!/usr/bin/env python3
"""Morvane's peak memory when the actions add, copy or rename settings in every section.

Generates the 1,000,000-line file of bench/morvane_convert.py (10,000 sections x 100 lines)
and, for each kind of action, a scheme that applies it to every section (section_name="*"):
  - add:    a new setting in every section (setting_to="+")
  - copy:   a setting copied to a new name in every section (copy_to)
  - rename: a setting renamed in every section (setting_to)
  - value:  a setting's value changed in every section (for scale: it adds nothing)
  - add3:   three new settings in every section
  - add20:  twenty new settings in every section: more than the room a section is read with,
            so every section moves to a larger block, and the block it was read into stays
            with the image; shown for scale, not judged by the target
Runs the program on each (best of RUNS runs; -nobackup, output to a new file), and prints the
time, the peak memory and its ratio to the input's size, and whether the target is met: a
peak of at most MEMORY_TARGET times the input.

    python3 bench/morvane_actions_memory.py [--binary build/bin/morvane] [--runs 3] [--dir DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morvane_convert  # noqa: E402  (the same input file)
from process_measure import run_measured  # noqa: E402

MEMORY_TARGET = 3

# Shown, but not judged by the target (see add20 above).
UNJUDGED = {"add20"}

SCHEMES = {
    "add": '<Setting setting_name="Added" setting_to="+" setting_value="1"/>',
    "copy": '<Setting setting_name="Timeout" copy_to="TimeoutCopy"/>',
    "rename": '<Setting setting_name="Timeout" setting_to="TimeoutMs"/>',
    "value": '<Setting setting_name="Timeout" setting_value="5"/>',
    "add3": ('<Setting setting_name="Added1" setting_to="+" setting_value="1"/>'
             '<Setting setting_name="Added2" setting_to="+" setting_value="2"/>'
             '<Setting setting_name="Added3" setting_to="+" setting_value="3"/>'),
    "add20": "".join(f'<Setting setting_name="More{i}" setting_to="+" setting_value="{i}"/>'
                     for i in range(20)),
}




def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/bin/morvane")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", help="work folder (default: a temporary one)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    work = args.dir or tempfile.mkdtemp(prefix="morvane-actions-")
    os.makedirs(work, exist_ok=True)
    big = os.path.join(work, "big.ini")
    if not os.path.exists(big):
        morvane_convert.generate_ini(big)
    size = os.path.getsize(big)
    print(f"input: {size / 2**20:.1f} MiB, {morvane_convert.SECTIONS} sections")
    met = True
    for name, setting in SCHEMES.items():
        scheme = os.path.join(work, f"{name}.xml")
        with open(scheme, "w") as f:
            f.write('<?xml version="1.0" encoding="windows-1251"?>\n<Convert>\n'
                    '  <File name="big.ini" output_file="converted.ini">\n'
                    f'    <Section section_name="*">{setting}</Section>\n'
                    '  </File>\n</Convert>\n')
        best = None
        peak = 0
        for _ in range(args.runs):
            code, seconds, _, rss = run_measured([binary, scheme, "-fdir", work, "-nobackup"])
            if code != 0:
                sys.exit(f"{name}: exit code {code}")
            best = seconds if best is None else min(best, seconds)
            peak = max(peak, rss)
        ratio = peak / size
        ok = ratio <= MEMORY_TARGET or name in UNJUDGED
        met = met and ok
        print(f"{name:7s}: {best:6.3f} s, peak {peak / 2**20:6.1f} MiB = {ratio:4.2f}x the input"
              f"{'  (not judged)' if name in UNJUDGED else '' if ok else '  (target missed)'}")
    if not args.dir:
        shutil.rmtree(work, ignore_errors=True)
    print(f"memory target (<= {MEMORY_TARGET}x the input): {'met' if met else 'missed'}")


if __name__ == "__main__":
    main()
