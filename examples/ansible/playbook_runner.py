"""What the tests of the example playbooks share: ansible-playbook run on this machine with
an inventory in a fresh work folder, apart from any user configuration (no ansible.cfg, its
own temporary and async folders, no colours, no retry files)."""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Playbook:
    """A playbook of this folder, run against `work`/inventory.ini. `program` is None where
    ansible-playbook is not installed (the test is then skipped)."""

    def __init__(self, name, work):
        self.program = shutil.which("ansible-playbook")
        self.path = os.path.join(HERE, name)
        self.work = os.path.abspath(work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        ansible = os.path.join(self.work, "ansible")
        self.env = dict(os.environ, ANSIBLE_CONFIG=os.path.join(self.work, "none.cfg"),
                        ANSIBLE_HOME=ansible,
                        ANSIBLE_LOCAL_TEMP=os.path.join(ansible, "tmp"),
                        ANSIBLE_REMOTE_TMP=os.path.join(ansible, "remote"),
                        ANSIBLE_ASYNC_DIR=os.path.join(ansible, "async"),
                        ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0",
                        # Modules handed to Python through a pipe, not copied to a temporary
                        # file first, and the controller looking for finished tasks every 50 ms
                        # instead of every millisecond: the same plays at about half the CPU.
                        ANSIBLE_PIPELINING="1", ANSIBLE_INTERNAL_POLL_INTERVAL="0.05",
                        LC_ALL="C.UTF-8")

    def write_inventory(self, lines):
        with open(os.path.join(self.work, "inventory.ini"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def play(self, *extra, expect_ok=True):
        """Runs the playbook with `extra` arguments; ends the test when it passes or fails
        against `expect_ok`. Returns what it printed. Each line is shown as it comes, behind
        the seconds since the play began, so that a test stopped by its time limit shows
        where the play stood."""
        command = [self.program, "-i", os.path.join(self.work, "inventory.ini"), self.path]
        command += list(extra)
        print("$", " ".join(command), flush=True)
        began = time.monotonic()
        lines = []
        with subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True) as run:
            for line in run.stdout:
                print(f"{time.monotonic() - began:7.1f} {line}", end="", flush=True)
                lines.append(line)
        if (run.returncode == 0) != expect_ok:
            sys.exit(f"{' '.join(command)}: exit code {run.returncode}")
        return "".join(lines)
