#!/usr/bin/env python3
"""Morvane's check and diff of a large INI file against its conversion: time and peak memory.

Generates the file of bench/morvane_convert.py with SECTIONS sections (100,000: 10,000,000
lines, 193 MiB) and two schemes, then runs the program on each, every command in a child of
its own so that each peak is that run's:
  - every Instrument* section changed (a value set, a setting added) in the generated file:
    the texts differ from the first section to the last,
  - one setting near the top changed in the file converted by the first scheme: one small
    change, the rest of the file equal,
  - key7 of the sections Instrument4444* (four of them, from about line 444,000 to 4,444,000
    for 100,000 sections) changed in that converted file: a few changes far apart,
  - a setting added to the same four sections: a few changes far apart, the lines after the
    first one no longer paired up line for line,
each as a conversion (-nobackup, to another file), -check and -check -diff (the diff to
/dev/null). Prints wall time, CPU time and peak memory of each, and for -check and -check
-diff "met" when they take no more wall time, CPU time and peak memory than the conversion
(with TOLERANCE for the noise of a loaded machine), "NOT MET" otherwise.

    python3 bench/morvane_check_diff.py [--binary build/bin/morvane] [--runs 1] [--sections N]
                                        [--dir DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morvane_convert  # noqa: E402
from process_measure import best_of  # noqa: E402

# What "no more than the conversion" allows for the noise of a shared machine.
TOLERANCE = 1.10


def scheme(input_name, output_name, section, settings):
    """A scheme of one File job with one Section action holding the given Setting lines."""
    lines = "\n".join("      <Setting " + setting + "/>" for setting in settings)
    return f"""<?xml version="1.0" encoding="windows-1251"?>
<Convert>
  <File name="{input_name}" output_file="{output_name}">
    <Section section_name="{section}">
{lines}
    </Section>
  </File>
</Convert>
"""


ALL_INSTRUMENTS = scheme("big.ini", "converted.ini", "Instrument*",
                         ['setting_name="key3" setting_value="changed"',
                          'setting_name="NewFlag" setting_to="+" setting_value="1"'])
# The other schemes read what the first one writes.
ONE_NEAR_TOP = scheme("converted.ini", "again.ini", "Account1",
                      ['setting_name="Timeout" setting_value="7"'])
FEW_FAR_APART = scheme("converted.ini", "again.ini", "Instrument4444*",
                       ['setting_name="key7" setting_value="changed"'])
FEW_ADDED_FAR_APART = scheme("converted.ini", "again.ini", "Instrument4444*",
                             ['setting_name="Added" setting_to="+" setting_value="1"'])

def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--binary", default=os.path.join(root, "build", "bin", "morvane"))
    args.add_argument("--runs", type=int, default=1)
    args.add_argument("--sections", type=int, default=100_000)
    args.add_argument("--dir", default=None, help="folder for the files (default: a temporary one)")
    opts = args.parse_args()
    if opts.sections < 4445:
        args.error("--sections: at least 4445 (the last two cases change Instrument4444*)")
    binary = os.path.abspath(opts.binary)
    work = opts.dir or tempfile.mkdtemp(prefix="morvane-check-diff-")
    os.makedirs(work, exist_ok=True)
    big = os.path.join(work, "big.ini")
    morvane_convert.SECTIONS = opts.sections
    if not os.path.exists(big):
        morvane_convert.generate_ini(big)
    print(f"input: {os.path.getsize(big) / 2**20:.1f} MiB, {opts.sections} sections")
    schemes = []
    for name, text in (("all-instruments.xml", ALL_INSTRUMENTS), ("one-near-top.xml", ONE_NEAR_TOP),
                       ("few-far-apart.xml", FEW_FAR_APART),
                       ("few-added-far-apart.xml", FEW_ADDED_FAR_APART)):
        path = os.path.join(work, name)
        with open(path, "w", encoding="cp1251") as f:
            f.write(text)
        schemes.append(path)
    # The second scheme reads what the first one writes.
    subprocess.run([binary, schemes[0], "-fdir", work, "-nobackup"], check=True,
                   stdout=subprocess.DEVNULL)
    met = True
    for label, scheme in (("every Instrument* section changed", schemes[0]),
                          ("one setting near the top changed", schemes[1]),
                          ("a setting of four sections far apart changed", schemes[2]),
                          ("a setting added to four sections far apart", schemes[3])):
        print(label + ":")
        base = [binary, scheme, "-fdir", work]
        conversion = best_of(opts.runs, base + ["-nobackup"], 0)
        for name, extra, expected in (("conversion", ["-nobackup"], 0), ("-check", ["-check"], 2),
                                      ("-check -diff", ["-check", "-diff"], 2)):
            wall, cpu, peak = conversion if name == "conversion" else best_of(
                opts.runs, base + extra, expected)
            verdict = ""
            if name != "conversion":
                ok = (wall <= conversion[0] * TOLERANCE and cpu <= conversion[1] * TOLERANCE
                      and peak <= conversion[2] * TOLERANCE)
                met = met and ok
                verdict = "met" if ok else "NOT MET"
            print(f"  {name:13s} {wall:7.2f} s wall, {cpu:6.2f} s CPU, {peak:8.1f} MiB  {verdict}")
    if not opts.dir:
        shutil.rmtree(work, ignore_errors=True)
    print("all " + ("met" if met else "NOT MET") + " (no dearer than the conversion, within "
          f"{round((TOLERANCE - 1) * 100)}%)")


if __name__ == "__main__":
    main()
