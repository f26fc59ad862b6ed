"""One whole-process measurement, shared by the Morvane benchmark scripts."""
import collections
import subprocess
import sys

Measured = collections.namedtuple("Measured", "code wall_s cpu_s peak_bytes")


def run_measured(command):
    """Runs `command` (output thrown away) in a child of its own, so that the peak memory the
    child reports is the command's alone; returns its exit code, wall and CPU seconds and peak
    resident bytes."""
    probe = ("import resource, subprocess, sys, time\n"
             "t = time.perf_counter()\n"
             "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)\n"
             "t = time.perf_counter() - t\n"
             "u = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
             "print(r.returncode, t, u.ru_utime + u.ru_stime, u.ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", probe] + command, check=True,
                         capture_output=True, text=True).stdout.split()
    return Measured(int(out[0]), float(out[1]), float(out[2]), int(out[3]) * 1024)


def best_of(runs, command, expected, prepare=None):
    """Runs `command` `runs` times (`prepare()` before each, when given) and returns the least
    wall and CPU seconds and the largest peak in MiB; ends the script when an exit code is not
    `expected`."""
    wall = cpu = None
    peak = 0.0
    for _ in range(runs):
        if prepare is not None:
            prepare()
        code, seconds, used, peak_bytes = run_measured(command)
        if code != expected:
            sys.exit(f"{' '.join(command)}: exit code {code}, expected {expected}")
        wall = seconds if wall is None else min(wall, seconds)
        cpu = used if cpu is None else min(cpu, used)
        peak = max(peak, peak_bytes / (1024 * 1024))
    return wall, cpu, peak
