#!/usr/bin/env python3
"""Wall-clock times of dorek7 bootstraps on a machine whose load changes.

  bench/load_cases.py --side old=DIR --side new=DIR[:NAME=VALUE,...] ...
                      [--cases logistic-1000,fox-100] [--scenarios idle,after]
                      [--reps 5] [--load 8] [--runs 8]

Each side is a build folder (its apps/dorek7), with environment settings
for its runs after a colon: e.g. --side old=/tmp/old-build --side
new=build --side seq=build:DOREK_TRIAL_WORKERS=1 compares an older build,
this one, and this one with its trials one after another. Every case runs
in every scenario on each side in turn, the order of the sides shuffled in
every repetition, and the script prints the medians of the wall-clock
times, the first side's median over each other side's (above 1: that
side is faster), and the
1-minute load (/proc/loadavg) seen before the runs of each scenario, lowest
and highest.

The scenarios:
  idle        the run alone;
  busy        --load CPU-bound processes started before the run;
  after       the same processes started once the run has taken its
              threads (its first trial line, "Tr:   1", is on its console),
              stopped when it ends;
  eight       --runs runs started together (the time until the last ends);
  eight-busy  the same beside --load CPU-bound processes;
  one, two    the run bound to one or two processors (taskset);
  unseen      --load processes from the run's first trial line, while the
              run sees a /proc/loadavg of its own that shows an idle
              machine (as a virtual machine on a busy host, or a container
              whose load average is its own, sees it: a mount namespace,
              run as root);
  onoff       --load processes on for 2 s and off for 2 s, from the start;
  quota       the run in a cgroup of its own with a CPU quota of two
              processors (cgroup v2 cpu.max or v1 cpu.cfs_quota_us; root);
  cut         the run's affinity cut to processors 0 and 1 at its first
              trial line (taskset -a -p);
  session     --load processes in the run's own session (the user's own
              jobs started from the same shell).
Each load process is a shell loop in a session of its own (as another
user's programs are: with the kernel's autogroups each session gets its
share of the processors whatever its thread count), and so is each run,
but in the scenario session.

The outputs of every run of a case must be those of its first run, byte for
byte once the run date, the clock and the run folder are masked (the first
difference is printed and the script ends with status 1): a bootstrap's
results never depend on its threads or the load.
"""

import argparse
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "testing"))
from stored_outputs import masked_file


def with_trials(name, run_line):
    """An example input with its run line replaced."""
    def make():
        with open(os.path.join(ROOT, "examples", name)) as f:
            text = f.read()
        return re.sub(r"(?m)^(BOT|FIT) .*$", run_line, text, count=1)
    return make


# name: (input file name, its text).
CASES = {
    "logistic-1000": ("albacore-logistic-bot.d7inp",
                      with_trials("albacore-logistic-bot.d7inp", "BOT 111 1000 50")),
    "fox-100": ("albacore-fox-bot.d7inp", with_trials("albacore-fox-bot.d7inp", "BOT 111 100 50")),
    "fox-500": ("albacore-fox-bot.d7inp", with_trials("albacore-fox-bot.d7inp", "BOT 111 500 50")),
    "map-200": ("albacore-genfit-map.d7inp",
                with_trials("albacore-genfit-map.d7inp", "BOT 1 200 50")),
    "map-50": ("albacore-genfit-map.d7inp",
               with_trials("albacore-genfit-map.d7inp", "BOT 1 50 50")),
    "hake-50": ("hake-genfit.d7inp", with_trials("hake-genfit.d7inp", "BOT 1 50 50")),
    # Fitted by least squares, whose refits mostly end after other numbers
    # of restarts than the trial before: the trials ahead give up.
    "hake-sse-50": ("hake-genfit.d7inp",
                    lambda: with_trials("hake-genfit.d7inp", "BOT 1 50 50")().replace(
                        "GENFIT YLD MLE", "GENFIT YLD SSE", 1)),
}
SCENARIOS = ["idle", "busy", "after", "eight", "eight-busy", "one", "two", "unseen", "onoff",
             "quota", "cut", "session"]
# The scenarios that act at the run's first trial line.
AT_FIRST_TRIAL = ("after", "unseen", "cut")


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()


class Load:
    """n CPU-bound processes, each in a session of its own."""

    live = []  # stopped when the script ends, however it ends

    def __init__(self, n, own_session=True):
        self.own_session = own_session
        self.procs = [subprocess.Popen(["sh", "-c", "while :; do :; done"],
                                       start_new_session=own_session) for _ in range(n)]
        Load.live.append(self)

    def stop(self):
        for p in self.procs:
            if self.own_session:
                os.killpg(p.pid, signal.SIGKILL)
            else:
                p.kill()
        for p in self.procs:
            p.wait()
        self.procs = []
        if self in Load.live:
            Load.live.remove(self)


class OnOff:
    """n CPU-bound processes on for `on` seconds and off for `off`, in turn."""

    def __init__(self, n, on=2.0, off=2.0):
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(n, on, off))
        self.thread.start()

    def run(self, n, on, off):
        while not self.done.is_set():
            load = Load(n)
            self.done.wait(on)
            load.stop()
            self.done.wait(off)

    def stop(self):
        self.done.set()
        self.thread.join()


class Quota:
    """A cgroup with a CPU quota of `processors`, v2 or v1; None without one."""

    def __init__(self, processors, period=100000):
        self.dir = None
        quota = processors * period
        for root, files in (("/sys/fs/cgroup", {"cpu.max": "%d %d" % (quota, period)}),
                            ("/sys/fs/cgroup/cpu", {"cpu.cfs_period_us": str(period),
                                                    "cpu.cfs_quota_us": str(quota)})):
            if not os.path.exists(os.path.join(root, next(iter(files)))):
                continue
            d = os.path.join(root, "dorek-load-cases-%d" % os.getpid())
            try:
                os.mkdir(d)
                for f, v in files.items():
                    with open(os.path.join(d, f), "w") as out:
                        out.write(v)
                self.dir = d
                return
            except OSError:
                if os.path.isdir(d):
                    os.rmdir(d)

    def prefix(self):
        return ["sh", "-c", 'echo $$ > "$0/cgroup.procs" && exec "$@"', self.dir]

    def remove(self):
        if self.dir:
            os.rmdir(self.dir)


def unseen_prefix(scratch):
    """Runs a program with a /proc/loadavg of its own that shows an idle machine."""
    idle = os.path.join(scratch, "loadavg")
    with open(idle, "w") as f:
        f.write("0.00 0.00 0.00 1/100 1\n")
    return ["unshare", "--mount", "sh", "-c", 'mount --bind "$0" /proc/loadavg && exec "$@"',
            idle]


def stopped_by_signal(signum, frame):
    raise KeyboardInterrupt


class Side:
    def __init__(self, given):
        label, _, rest = given.partition("=")
        folder, _, env = rest.partition(":")
        self.label = label
        self.binary = os.path.join(os.path.abspath(folder), "apps", "dorek7")
        self.env = dict(os.environ)
        for setting in filter(None, env.split(",")):
            k, _, v = setting.partition("=")
            self.env[k] = v
        if not os.access(self.binary, os.X_OK):
            sys.exit("no program %s" % self.binary)


def prepare(folder, case):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    name, make = CASES[case]
    with open(os.path.join(folder, name), "w") as f:
        f.write(make())
    return name


def start(side, folder, name, prefix, pipe, own_session=True):
    return subprocess.Popen(prefix + [side.binary, name], cwd=folder, env=side.env,
                            stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if pipe else open(
                                os.path.join(folder, "console.txt"), "wb"),
                            stderr=subprocess.STDOUT, start_new_session=own_session)


def finish(p, folder):
    if p.wait() != 0:
        sys.exit("%s: status %d" % (folder, p.returncode))


def measure(side, scenario, case, folders, args):
    """The wall-clock time of one scenario's runs."""
    prefix = {"one": ["taskset", "-c", "0"], "two": ["taskset", "-c", "0,1"],
              "unseen": args.unseen_prefix,
              "quota": args.quota.prefix() if args.quota else []}.get(scenario, [])
    runs = args.runs if scenario.startswith("eight") else 1
    names = [prepare(folders[k], case) for k in range(runs)]
    load = None
    if scenario in ("busy", "eight-busy", "session"):
        load = Load(args.load, own_session=scenario != "session")
    elif scenario == "onoff":
        load = OnOff(args.load)
    if load:
        time.sleep(0.5)  # the processes running, and counted as such
    try:
        t0 = time.monotonic()
        if scenario in AT_FIRST_TRIAL:
            p = start(side, folders[0], names[0], prefix, True)
            acted = False
            with open(os.path.join(folders[0], "console.txt"), "wb") as out:
                for line in p.stdout:
                    out.write(line)
                    if not acted and line.startswith(b"Tr:"):
                        acted = True
                        if scenario == "cut":
                            subprocess.run(["taskset", "-a", "-p", "-c", "0,1", str(p.pid)],
                                           stdout=subprocess.DEVNULL, check=True)
                        else:
                            load = Load(args.load)
                out.write(p.stdout.read())
            finish(p, folders[0])
        else:
            procs = [start(side, folders[k], names[k], prefix, False,
                           own_session=scenario != "session") for k in range(runs)]
            for k, p in enumerate(procs):
                finish(p, folders[k])
        return time.monotonic() - t0
    finally:
        if load:
            load.stop()


def outputs(folder):
    return {f: masked_file(os.path.join(folder, f), folder) for f in sorted(os.listdir(folder))
            if f != "console.txt" and not f.endswith(".d7inp")}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--side", action="append", required=True, help="LABEL=BUILD[:NAME=VALUE,...]")
    ap.add_argument("--cases", default="logistic-1000,fox-100")
    ap.add_argument("--scenarios", default=",".join(SCENARIOS))
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--load", type=int, default=8, help="CPU-bound processes of busy and after")
    ap.add_argument("--runs", type=int, default=8, help="runs started together in eight")
    args = ap.parse_args()
    sides = [Side(s) for s in args.side]
    cases = args.cases.split(",")
    scenarios = args.scenarios.split(",")
    for c in cases:
        if c not in CASES:
            sys.exit("no case %s (%s)" % (c, ", ".join(CASES)))
    for s in scenarios:
        if s not in SCENARIOS:
            sys.exit("no scenario %s (%s)" % (s, ", ".join(SCENARIOS)))

    # A stopped script leaves no load behind.
    signal.signal(signal.SIGTERM, stopped_by_signal)
    scratch = tempfile.mkdtemp(prefix="dorek-load-")
    args.unseen_prefix = unseen_prefix(scratch)
    args.quota = Quota(2) if "quota" in scenarios else None
    if args.quota is not None and args.quota.dir is None:
        sys.exit("no cgroup for the scenario quota (it needs root and a cpu controller)")
    # One folder per run started together, the same for every side, so
    # that the reports (which show the input's path) agree.
    folders = [os.path.join(scratch, "run%02d" % k) for k in range(max(args.runs, 1))]
    ok = True
    try:
        labels = [s.label for s in sides]
        print("%-28s %s %8s  %s" % ("case/scenario (wall s)", " ".join("%9s" % l for l in labels),
                                    "ratios", "load (1 min, running)"))
        for case in cases:
            first = None
            for scenario in scenarios:
                times = {s.label: [] for s in sides}
                loads = []
                for _ in range(args.reps):
                    order = list(sides)
                    random.shuffle(order)
                    for side in order:
                        loads.append(loadavg())
                        times[side.label].append(measure(side, scenario, case, folders, args))
                        for k in range(args.runs if scenario.startswith("eight") else 1):
                            got = outputs(folders[k])
                            if first is None:
                                first = got
                            elif got != first:
                                bad = [f for f in set(got) | set(first)
                                       if got.get(f) != first.get(f)]
                                print("  %s %s %s: %s differ" % (case, scenario, side.label,
                                                                 ", ".join(sorted(bad))))
                                ok = False
                med = [statistics.median(times[l]) for l in labels]
                ratios = " ".join("%.2f" % (med[0] / m) for m in med[1:])
                one = [float(l[0]) for l in loads]
                running = [int(l[3].split("/")[0]) for l in loads]
                print("%-28s %s %8s  %.1f-%.1f, %d-%d" % (
                    case + " " + scenario, " ".join("%9.3f" % m for m in med), ratios, min(one),
                    max(one), min(running), max(running)), flush=True)
    finally:
        for load in list(Load.live):
            load.stop()
        if args.quota:
            args.quota.remove()
        shutil.rmtree(scratch, ignore_errors=True)
    print("outputs: " + ("DIFFERENT" if not ok else "byte for byte the same (dates masked)"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
