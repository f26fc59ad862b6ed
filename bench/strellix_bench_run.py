"""What the Strellix benchmarks share: the settings they run with (one class of two shares,
prices with two decimals, order statistics on, the transaction log off), the terminal
stand-in's settings, and a fresh folder holding both, laid out as the examples are
(strellix/settings.ini with TALVO=../terminal, terminal/talvolink.ini)."""
import contextlib
import os
import shutil
import sys
import tempfile

SETTINGS = """[GENERAL]
AppTitle={title}
TALVO=../terminal
trans-per-second={rate}
trans-threshold=100000
calc-orders-stat=1
send-new-order=1
kill-orders=1
write-log=0
write-orders-to-log=0
write-transactions-to-log={log}
write-to-error-log=1
send-trans-approach=1
kill-order-percent={kill_percent}
stat-log-timeout=60
max-stat-log-timeout=60
trans-count-increment=0
trans-count-increment-interval=0
time-shift=0
max-trans-count-increment={max_step}
max-trans-count-increment-interval=1
max-limit=50
max-duration={max_hold}
cancel-orders-after-max={cancel}

[CLASSES]
shares=TQBR

[TQBR]
SECS=SBER|GAZP
ACCOUNT=L01-00000F00
CLIENT_CODE=C0001|C0002
MIN_QTY=1
MAX_QTY=100

[TQBR_SBER]
SCALE=2
MIN_BUY=250,00
MAX_BUY=260,00
MIN_SELL=270,00
MAX_SELL=280,00
STEP=0,01

[TQBR_GAZP]
SCALE=2
MIN_BUY=120,00
MAX_BUY=125,00
MIN_SELL=135,00
MAX_SELL=140,00
STEP=0,01
"""


def settings(title, rate, kill_percent=30, log=False, max_step=2000, max_hold=5, cancel=False):
    """settings.ini of a benchmark run at `rate` a second (max mode: +max_step a second, held
    max_hold seconds, the orders cancelled after it when `cancel`)."""
    return SETTINGS.format(title=title, rate=rate, kill_percent=kill_percent, log=int(log),
                           max_step=max_step, max_hold=max_hold, cancel=int(cancel))


def terminal(capacity=0, latency_ms=1, jitter_ms=None, fill_percent=None):
    """talvolink.ini of the stand-in: `capacity` transactions a second (0: no limit), replies
    after `latency_ms`; with `fill_percent`, that share of the orders filled after 500 ms."""
    text = f"[terminal]\ncapacity = {capacity}\nlatency-ms = {latency_ms}\n"
    if jitter_ms is not None:
        text += f"jitter-ms = {jitter_ms}\n"
    if fill_percent is not None:
        text += f"fill-percent = {fill_percent}\nfill-after-ms = 500\n"
    return text


def program(build):
    """The built strellix-headless of the build folder `build`; exits when it is missing."""
    path = os.path.abspath(os.path.join(build, "bin", "strellix-headless"))
    if not os.path.exists(path):
        sys.exit(f"{path} not found: build the strellix-headless target first")
    return path


@contextlib.contextmanager
def run_folder(prefix, settings_text, terminal_text):
    """A fresh folder with the two settings files, removed afterwards; yields the folder to run
    strellix-headless in (with --settings settings.ini)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        os.makedirs(os.path.join(folder, "strellix"))
        os.makedirs(os.path.join(folder, "terminal"))
        with open(os.path.join(folder, "strellix", "settings.ini"), "w") as f:
            f.write(settings_text)
        with open(os.path.join(folder, "terminal", "talvolink.ini"), "w") as f:
            f.write(terminal_text)
        yield os.path.join(folder, "strellix")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
