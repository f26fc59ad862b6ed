#!/usr/bin/env python3
"""Morvane converting a large INI file by a scheme of 50 actions, against Python's configparser.

Generates an INI file of 10,000 sections x 100 lines (1,000,000 lines: a comment, a header and
98 parameters per section, Cyrillic cp1251 text among them) and a conversion scheme of 50
actions (section removes, adds, renames and copies; setting renames, removes, set values,
adds, copies, moves, divisions and multiplications; wildcard section and setting names;
conditions). Then times, each the best of RUNS runs:
  - Morvane: the program build/bin/morvane converting the file by the scheme (the whole run:
    start, load the scheme, read, convert, write; -nobackup, output to a new file),
  - configparser (strict=False, interpolation=None): read the file, make the same edits with
    plain Python loops, write the file,
  - a plain file copy, for scale,
and prints the times, the ratio configparser / Morvane and Morvane's peak memory, and whether
the targets are met: at least RATIO_TARGET times faster than configparser, a peak memory of
at most MEMORY_TARGET times the input's size. Morvane's peak is the largest of its runs: the
program is the only child process measured before the peak is read. The two
outputs are checked to hold the same sections and the same values for a sample of settings.

    python3 bench/morvane_convert.py [--binary build/bin/morvane] [--runs 3] [--dir DIR]
"""
import argparse
import configparser
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

SECTIONS = 10_000
# What Morvane is meant to reach; the output says whether it did (the run never fails on it).
RATIO_TARGET = 20
MEMORY_TARGET = 3
KINDS = ["Instrument", "Account", "Window", "Route"]
NAMED = ["Enabled", "Timeout", "Price", "Volume", "Mode", "Name"]
KEYS = 98 - len(NAMED)  # key0 .. key91
CYRILLIC = "\u0418\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442"  # a Russian word


def section_name(i):
    return f"{KINDS[i % 4]}{i}"


def generate_ini(path):
    with open(path, "w", encoding="cp1251", newline="\r\n") as f:
        for i in range(SECTIONS):
            f.write(f"; {CYRILLIC} {i}\n")
            f.write(f"[{section_name(i)}]\n")
            f.write(f"Enabled={i % 2}\n")
            f.write(f"Timeout={i * 10 + 5}\n")
            f.write(f"Price={i}.{i % 100:02d}\n")
            f.write(f"Volume={i % 1000}\n")
            f.write(f"Mode={'fast' if i % 3 else 'slow'}\n")
            f.write(f"Name={CYRILLIC} {i}\n")
            for k in range(KEYS):
                f.write(f"key{k}=value{i}_{k}\n")


# Sections named by single actions of the scheme (all exist in the generated file).
RENAMED_WINDOWS = [2, 6, 10, 14]       # Window<n> -> MainWindow<n>
COPIED_ACCOUNTS = [1, 5]              # Account<n> -> AccountBackup<n>

SCHEME = """<?xml version="1.0" encoding="windows-1251"?>
<Convert>
  <File name="big.ini" output_file="converted.ini">
    <Section section_name="Route1*" section_to="-"/>
    <Section section_name="Global" section_to="+"/>
    <Section section_name="Limits" section_to="+"/>
{renames}
{copies}
    <Section section_name="Instrument4" section_to="-" case_section="Global.Version n_ex"/>
    <Section section_name="Account*" section_to="-" case_section="Limits.Strict e 1"/>
    <Section section_name="Route3" section_to="Route_Three"/>
    <Section section_name="Instrument*">
      <Setting setting_name="Timeout" divider="1000.0"/>
      <Setting setting_name="Volume" multiplier="10"/>
      <Setting setting_name="Price" divider="100"/>
      <Setting setting_name="key1" setting_to="Key1New"/>
      <Setting setting_name="key2" setting_to="-"/>
      <Setting setting_name="key3" setting_value="changed"/>
      <Setting setting_name="Mode" setting_value="auto" case_setting="Instrument0.Mode e slow"/>
      <Setting setting_name="NewFlag" setting_to="+" setting_value="1"/>
      <Setting setting_name="key4" copy_to="Global"/>
      <Setting setting_name="key5" move_to="Limits"/>
    </Section>
    <Section section_name="Account*">
      <Setting setting_name="Enabled" setting_value="0" case_setting="Account1.Enabled e 1"/>
      <Setting setting_name="key10" setting_to="-"/>
      <Setting setting_name="key11" setting_to="-"/>
      <Setting setting_name="key12" setting_to="AccountKey12"/>
      <Setting setting_name="Timeout" multiplier="2"/>
      <Setting setting_name="Volume" divider="3"/>
      <Setting setting_name="Added" setting_to="+"/>
      <Setting setting_name="key13" setting_value="v13"/>
    </Section>
    <Section section_name="Window*">
      <Setting setting_name="key2*" setting_to="-"/>
      <Setting setting_name="Width" setting_to="+" setting_value="800"/>
      <Setting setting_name="Timeout" divider="10"/>
      <Setting setting_name="key30" setting_to="Key30"/>
      <Setting setting_name="key31" setting_value="a"/>
      <Setting setting_name="key32" copy_to="Global"/>
      <Setting setting_name="key33" move_to="Limits"/>
      <Setting setting_name="Mode" setting_value="manual"/>
    </Section>
    <Section section_name="Route*">
      <Setting setting_name="key40" setting_to="-"/>
      <Setting setting_name="key41" setting_to="RouteKey41"/>
      <Setting setting_name="Volume" multiplier="1.5"/>
      <Setting setting_name="Price" setting_value="0"/>
      <Setting setting_name="key42" setting_to="+" setting_value="new"/>
    </Section>
    <Section section_name="Global">
      <Setting setting_name="Version" setting_to="+" setting_value="5"/>
      <Setting setting_name="key4" setting_to="-"/>
    </Section>
  </File>
</Convert>
"""


def scheme_text():
    renames = "\n".join(f'    <Section section_name="Window{n}" section_to="MainWindow{n}"/>'
                        for n in RENAMED_WINDOWS)
    copies = "\n".join(f'    <Section section_name="Account{n}" copy_to="AccountBackup{n}"/>'
                       for n in COPIED_ACCOUNTS)
    text = SCHEME.format(renames=renames, copies=copies)
    actions = text.count("<Section ") + text.count("<Setting ")
    assert actions == 50, actions
    return text


# ---- The same edits on configparser.

WILDCARD = "[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}"


def wildcard(name):
    return re.compile(name.lower().replace("*", WILDCARD))


def matching(config, name):
    pattern = wildcard(name)
    return [s for s in config.sections() if pattern.fullmatch(s.lower())]


def divide(text, spec):
    if "." in spec:
        decimals = len(spec) - spec.index(".") - 1
        return f"{float(text) / float(spec):.{decimals}f}"
    return str(math.floor(float(text) / int(spec) + 0.5 + 1e-8))


def multiply(text, spec):
    if "." in spec:
        decimals = len(spec) - spec.index(".") - 1
        return f"{float(text) * float(spec):.{decimals}f}"
    return str(math.floor(float(text) * int(spec) + 0.5 + 1e-8))


def rename_key(section, old, new):
    if old in section:
        section[new] = section.pop(old)


def convert_with_configparser(src, dst):
    config = configparser.ConfigParser(strict=False, interpolation=None)
    with open(src, encoding="cp1251") as f:
        config.read_file(f)

    for s in matching(config, "Route1*"):
        config.remove_section(s)
    config.add_section("Global")
    config.add_section("Limits")
    for n in RENAMED_WINDOWS:
        config["MainWindow%d" % n] = dict(config["Window%d" % n])
        config.remove_section("Window%d" % n)
    for n in COPIED_ACCOUNTS:
        config["AccountBackup%d" % n] = dict(config["Account%d" % n])
    if not config.has_option("Global", "version"):
        config.remove_section("Instrument4")
    if config.get("Limits", "strict", fallback="") == "1":
        for s in matching(config, "Account*"):
            config.remove_section(s)
    config["Route_Three"] = dict(config["Route3"])
    config.remove_section("Route3")

    instruments = matching(config, "Instrument*")
    mode_condition = config.get("Instrument0", "mode", fallback="") == "slow"
    for s in instruments:
        sec = config[s]
        sec["timeout"] = divide(sec["timeout"], "1000.0")
        sec["volume"] = multiply(sec["volume"], "10")
        sec["price"] = divide(sec["price"], "100")
        rename_key(sec, "key1", "Key1New")
        sec.pop("key2", None)
        if "key3" in sec:
            sec["key3"] = "changed"
        if mode_condition and "mode" in sec:
            sec["mode"] = "auto"
        sec["NewFlag"] = "1"
    for s in instruments:
        if "key4" in config[s]:
            config["Global"]["key4"] = config[s]["key4"]
    for s in instruments:
        if "key5" in config[s]:
            config["Limits"]["key5"] = config[s].pop("key5")

    accounts = matching(config, "Account*")
    enabled_condition = config.get("Account1", "enabled", fallback="") == "1"
    for s in accounts:
        sec = config[s]
        if enabled_condition:
            sec["enabled"] = "0"
        sec.pop("key10", None)
        sec.pop("key11", None)
        rename_key(sec, "key12", "AccountKey12")
        sec["timeout"] = multiply(sec["timeout"], "2")
        sec["volume"] = divide(sec["volume"], "3")
        sec["Added"] = ""
        if "key13" in sec:
            sec["key13"] = "v13"

    windows = matching(config, "Window*")
    key2 = wildcard("key2*")
    for s in windows:
        sec = config[s]
        for key in [k for k in sec if key2.fullmatch(k)]:
            del sec[key]
        sec["Width"] = "800"
        sec["timeout"] = divide(sec["timeout"], "10")
        rename_key(sec, "key30", "Key30")
        if "key31" in sec:
            sec["key31"] = "a"
    for s in windows:
        if "key32" in config[s]:
            config["Global"]["key32"] = config[s]["key32"]
    for s in windows:
        if "key33" in config[s]:
            config["Limits"]["key33"] = config[s].pop("key33")
    for s in windows:
        config[s]["mode"] = "manual"

    for s in matching(config, "Route*"):
        sec = config[s]
        sec.pop("key40", None)
        rename_key(sec, "key41", "RouteKey41")
        sec["volume"] = multiply(sec["volume"], "1.5")
        sec["price"] = "0"
        sec["key42"] = "new"

    config["Global"]["Version"] = "5"
    config["Global"].pop("key4", None)

    with open(dst, "w", encoding="cp1251") as f:
        config.write(f)


# ---- Comparing the two outputs on a sample.

SAMPLE = [("Instrument8", "timeout"), ("Instrument8", "volume"), ("Instrument8", "price"),
          ("Instrument8", "key1new"), ("Instrument8", "key3"), ("Instrument8", "newflag"),
          ("Account9", "enabled"), ("Account9", "accountkey12"), ("Account9", "timeout"),
          ("Account9", "volume"), ("Window22", "timeout"), ("Window22", "width"),
          ("Window22", "mode"), ("Route7", "volume"), ("Route7", "price"),
          ("Route7", "routekey41"), ("Global", "version"), ("MainWindow6", "key30"),
          ("AccountBackup5", "accountkey12")]


def sample_of(path):
    """Section names and sampled values of an INI file, read with a small parser of our own
    (the first value of a name wins, names compared in lower case)."""
    sections, values, current = [], {}, None
    with open(path, encoding="cp1251") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("["):
                current = line[1:line.index("]")]
                sections.append(current)
            elif current is not None and "=" in line and not line.startswith(";"):
                name, value = line.split("=", 1)
                values.setdefault((current, name.strip().lower()), value.strip())
    return sorted(sections), {key: values.get(key) for key in SAMPLE}


def best_of(runs, action):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        action()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--binary", default=os.path.join(root, "build", "bin", "morvane"))
    args.add_argument("--runs", type=int, default=3)
    args.add_argument("--dir", default=None, help="folder for the files (default: a temporary one)")
    opts = args.parse_args()
    if not os.path.exists(opts.binary):
        sys.exit(f"{opts.binary} not found: build it with "
                 "'cmake --build --preset default --target morvane'")

    work = opts.dir or tempfile.mkdtemp(prefix="morvane_convert_")
    os.makedirs(work, exist_ok=True)
    try:
        src = os.path.join(work, "big.ini")
        generate_ini(src)
        scheme = os.path.join(work, "scheme.xml")
        with open(scheme, "w", encoding="cp1251", newline="\r\n") as f:
            f.write(scheme_text())
        with open(src, "rb") as f:
            lines = sum(1 for _ in f)
        size_mib = os.path.getsize(src) / (1 << 20)

        command = [opts.binary, scheme, "-fdir", work, "-nobackup"]

        def run_morvane():
            done = subprocess.run(command, capture_output=True, env=dict(os.environ, LC_ALL="C"))
            if done.returncode != 0:
                sys.exit("morvane failed:" + done.stdout.decode("cp1251"))

        morvane = best_of(opts.runs, run_morvane)
        python_out = os.path.join(work, "python.ini")
        python = best_of(opts.runs, lambda: convert_with_configparser(src, python_out))
        copy = best_of(opts.runs, lambda: shutil.copyfile(src, os.path.join(work, "copy.ini")))

        ours = sample_of(os.path.join(work, "converted.ini"))
        theirs = sample_of(python_out)
        same = ours == theirs

        print(f"input: {lines} lines, {size_mib:.1f} MiB; scheme of 50 actions; "
              f"best of {opts.runs} runs")
        print(f"morvane (whole run)        : {morvane:.3f} s")
        print(f"configparser (read+edit+write): {python:.3f} s")
        print(f"file copy                  : {copy:.3f} s")
        ratio = python / morvane
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        print(f"ratio configparser/morvane : {ratio:.1f}x")
        print(f"morvane peak memory        : {peak:.1f} MiB ({peak / size_mib:.2f}x the input)")
        print(f"target speed  (>= {RATIO_TARGET}x configparser)   : "
              f"{'met' if ratio >= RATIO_TARGET else 'NOT MET'}")
        print(f"target memory (<= {MEMORY_TARGET}x the input's size): "
              f"{'met' if peak <= MEMORY_TARGET * size_mib else 'NOT MET'}")
        print(f"outputs agree on {len(ours[0])} sections and {len(SAMPLE)} sampled values: "
              f"{'yes' if same else 'NO'}")
        if not same:
            for key in SAMPLE:
                if ours[1][key] != theirs[1][key]:
                    print(f"  {key}: morvane {ours[1][key]!r}, configparser {theirs[1][key]!r}")
            if ours[0] != theirs[0]:
                print(f"  sections differ: {len(ours[0])} against {len(theirs[0])}")
            sys.exit(1)
    finally:
        if opts.dir is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
