#!/usr/bin/env python3
"""Runs playbook.yml with the morvane module against three hosts on this machine.

Each host is this machine (local connection) with a folder of its own holding terminal.ini of
examples/morvane and a scheme that converts it in place. In order: check mode with diffs (every host would change, no file is
touched), the conversion (every host changes, a backup is kept), the conversion again (no
host changes, no file or backup is touched), and a host with a scheme that does not exist
(the task fails with Morvane's message). Exit code 77 (skipped) when ansible-playbook is
missing.

    python3 examples/ansible/playbook_test.py --program build/bin/morvane --work DIR
"""
import argparse
import os
import re
import shutil
import sys

from playbook_runner import Playbook

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "morvane")
HOSTS = ["host1", "host2", "host3"]
# Converted in place, so that a second run finds its input again.
SCHEME = """<?xml version="1.0" encoding="windows-1251"?>
<Convert>
  <File name="terminal.ini">
    <Section section_name="General">
      <Setting setting_name="Version" setting_value="5"/>
      <Setting setting_name="Timeout" setting_to="TimeoutMs"/>
    </Section>
  </File>
</Convert>
"""


def snapshot(folder):
    """Every file below `folder` with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def recap(output):
    """host -> (changed, failed) from the PLAY RECAP."""
    found = {}
    for m in re.finditer(r"^(\S+)\s*:\s*ok=\d+\s+changed=(\d+)\s+unreachable=\d+\s+failed=(\d+)",
                         output, re.M):
        found[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    playbook = Playbook("playbook.yml", args.work)
    if playbook.program is None:
        print("ansible-playbook is not installed: skipped")
        return 77

    work = playbook.work
    inventory = ["[terminals]"]
    for host in HOSTS:
        folder = os.path.join(work, host)
        os.makedirs(folder)
        shutil.copy(os.path.join(EXAMPLES, "terminal.ini"), folder)
        with open(os.path.join(folder, "fleet.xml"), "w") as f:
            f.write(SCHEME)
        inventory.append(f"{host} ansible_connection=local settings_dir={folder}")
    inventory += ["", "[terminals:vars]",
                  "ansible_python_interpreter=/usr/bin/python3",
                  f"morvane_binary={os.path.abspath(args.program)}",
                  "morvane_scheme={{ settings_dir }}/fleet.xml"]
    playbook.write_inventory(inventory)

    def play(*extra, expect_ok=True):
        output = playbook.play(*extra, expect_ok=expect_ok)
        return output, recap(output)

    failures = []

    def expect(condition, what, output):
        if not condition:
            failures.append(f"{what}\n{output}")

    before = {host: snapshot(os.path.join(work, host)) for host in HOSTS}
    output, hosts = play("--check", "--diff")
    expect(hosts == {h: (1, 0) for h in HOSTS}, "check mode: every host would change", output)
    expect("+Version=5" in output, "check mode shows the diff", output)
    for host in HOSTS:
        expect(snapshot(os.path.join(work, host)) == before[host],
               f"check mode left {host} as it was", output)

    output, hosts = play()
    expect(hosts == {h: (1, 0) for h in HOSTS}, "apply: every host changes", output)
    converted = {}
    for host in HOSTS:
        folder = os.path.join(work, host)
        converted[host] = snapshot(folder)
        backups = [name for name in converted[host] if name.startswith("old_version")]
        expect(len(backups) == 1, f"apply: {host} keeps a backup of its file: {backups}", output)
        expect(f"{host}/old_version/" in output, "apply: the backup file is reported", output)
        expect(converted[host]["terminal.ini"] != before[host]["terminal.ini"],
               f"apply: {host} is converted", output)

    output, hosts = play()
    expect(hosts == {h: (0, 0) for h in HOSTS}, "second apply: no host changes", output)
    for host in HOSTS:
        expect(snapshot(os.path.join(work, host)) == converted[host],
               f"second apply left {host} and its backups as they were", output)

    output, hosts = play("--limit", "host1", "-e", "morvane_scheme=" + os.path.join(work, "no.xml"),
                         expect_ok=False)
    expect(hosts.get("host1", (0, 0))[1] == 1, "a missing scheme fails the task", output)
    expect("XML schema file" in output and "no.xml" in output,
           "the failure carries Morvane's message", output)

    if failures:
        print("\n\n".join(failures))
        return 1
    print("check mode, apply, second apply and failure as expected on", ", ".join(HOSTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
