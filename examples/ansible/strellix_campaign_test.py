#!/usr/bin/env python3
"""Runs strellix-campaign.yml against three hosts on this machine and checks the merged result.

Each host is this machine (local connection) with a folder of its own: Strellix's folder,
which the playbook fills, and a terminal folder whose stand-in has its own latency (2, 10 and
40 ms, no jitter, capacity far above the load). The three runs start together at nearly equal
rates, so the merged reply times are the mixture of the three: every histogram of the merged
result is the bucket-wise sum of the hosts' ones, its percentiles are those of that sum, and
by the stand-in's law (no reply comes before its latency, however busy the machine) a third
of the replies take at least 40 ms, so the merged 99th percentile is at least 40 ms and the
median at least 10 ms, where an average of the hosts' percentiles would give less. In order:
a campaign whose condition does not hold (the play passes; counts add up; the starts agree;
each host ran at its share of the rate), then one whose condition holds (the play fails with
the condition). Exit code 77 (skipped) when ansible-playbook is missing. --case runs only one
of the two campaigns (each needs a work folder of its own), so that they can run side by side.

    python3 examples/ansible/strellix_campaign_test.py --program build/bin/strellix-headless \
        --settings examples/strellix/settings.ini --work DIR [--case merged|holding]
"""
import argparse
import json
import os
import sys

from playbook_runner import Playbook

HOSTS = {"host1": 2, "host2": 10, "host3": 40}  # host -> the stand-in's latency in ms
RATE = 301  # the total: 101, 100 and 100
SECONDS = 4


def terminal_ini(latency_ms):
    return ("[terminal]\ncapacity = 20000\nlatency-ms = %d\njitter-ms = 0\n"
            "reject-percent = 0\n" % latency_ms)


def buckets(histogram):
    """bucket index -> count of a results file's histogram (runs of [first index, counts...])."""
    counts = {}
    for run in histogram["buckets"]:
        for offset, n in enumerate(run[1:]):
            if n:
                counts[run[0] + offset] = n
    return counts


def bucket_of(us, sub_bits=7):
    """The bucket of the log-linear layout that holds `us` (histogram_layout: 128 sub-buckets)."""
    if us < (1 << sub_bits):
        return us
    exponent = us.bit_length() - 1
    return (1 << sub_bits) * (exponent - sub_bits + 1) + (us >> (exponent - sub_bits)) - (1 << sub_bits)


def percentile_bucket(counts, percent):
    """The bucket of the value of rank ceil(percent/100 * total), at least 1."""
    total = sum(counts.values())
    rank = max(1, -(-total * percent // 100))
    seen = 0
    for index in sorted(counts):
        seen += counts[index]
        if seen >= rank:
            return index
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--settings", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--case", choices=("merged", "holding"))
    args = parser.parse_args()
    playbook = Playbook("strellix-campaign.yml", args.work)
    if playbook.program is None:
        print("ansible-playbook is not installed: skipped")
        return 77

    work = playbook.work
    inventory = ["[strellix]"]
    for host, latency in HOSTS.items():
        terminal = os.path.join(work, host, "terminal")
        os.makedirs(terminal)
        with open(os.path.join(terminal, "talvolink.ini"), "w") as f:
            f.write(terminal_ini(latency))
        inventory.append(f"{host} ansible_connection=local "
                         f"strellix_dir={os.path.join(work, host, 'strellix')} "
                         f"terminal_dir={terminal}")
    program = os.path.abspath(args.program)
    inventory += ["", "[all:vars]",
                  "ansible_python_interpreter=/usr/bin/python3",
                  f"strellix_program={program}",
                  f"merge_program={program}",
                  f"strellix_settings={os.path.abspath(args.settings)}",
                  f"campaign_rate={RATE}",
                  f"campaign_seconds={SECONDS}",
                  # Room to start three runs on a machine busy with other tests (a run that
                  # gets there late fails the play); the controller pauses meanwhile.
                  "campaign_lead=30",
                  f"campaign_results={os.path.join(work, 'results')}"]
    playbook.write_inventory(inventory)

    def play(fail_if, expect_ok, seconds=SECONDS):
        return playbook.play("-e", json.dumps({"campaign_fail_if": fail_if,
                                               "campaign_seconds": seconds}),
                             expect_ok=expect_ok)

    def results(name):
        with open(os.path.join(work, "results", name + ".json")) as f:
            return json.load(f)

    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    if args.case in (None, "merged"):
        output = play(["errors>1000"], expect_ok=True)
        merged = results("merged")
        hosts = {host: results(host) for host in HOSTS}
        for key in ("sent", "received", "placed", "errors"):
            total = sum(h["counts"][key] for h in hosts.values())
            expect(merged["counts"][key] == total,
                   f"merged {key} {merged['counts'][key]} is the hosts' sum {total}")
        expect(all(h["counts"]["received"] > 0 for h in hosts.values()), "every host got replies")
        expect([h["label"] for h in hosts.values()] == list(HOSTS), "each host's label is its name")
        rates = sorted(round(h["target_rate"]) for h in hosts.values())
        expect(rates == [100, 100, 101], f"the rate is shared out: {rates}")
        starts = [h["start_utc_us"] for h in hosts.values()]
        expect(max(starts) - min(starts) < 1_000_000, f"the hosts started together: {starts}")
        expect(merged["histogram_layout"]["sub_buckets"] == 128, "the layout this test reads")
        for name, histogram in merged["histograms"].items():
            total = {}
            for h in hosts.values():
                for index, n in buckets(h["histograms"][name]).items():
                    total[index] = total.get(index, 0) + n
            expect(buckets(histogram) == total, f"merged {name} histogram is the hosts' sum")
        placed = buckets(merged["histograms"]["placed"])
        for percent, key in ((50, "p50_us"), (99, "p99_us")):
            expect(bucket_of(merged["placed"][key]) == percentile_bucket(placed, percent),
                   f"merged placed {key} {merged['placed'][key]} is the percentile of all replies")
        p50 = merged["placed"]["p50_us"] / 1000
        p99 = merged["placed"]["p99_us"] / 1000
        expect(p50 >= 10 * 0.99,
               f"merged p50 {p50} ms: half the replies are from the 10 and 40 ms hosts")
        expect(p99 >= 40 * 0.99, f"merged p99 {p99} ms: a third of the replies take 40 ms or more")
        for name in ("merged.csv", "merged.html"):
            expect(os.path.getsize(os.path.join(work, "results", name)) > 0, f"{name} written")

    if args.case in (None, "holding"):
        output = play(["sent>0"], expect_ok=False, seconds=1)
        expect("sent>0" in output, "a condition that holds fails the play, naming it:\n" + output)

    if failures:
        print("\n".join(failures))
        return 1
    if args.case in (None, "merged"):
        print("campaign of", ", ".join(HOSTS), "merged as expected")
    if args.case in (None, "holding"):
        print("a holding condition fails the campaign of", ", ".join(HOSTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
