#!/usr/bin/env python3
"""Old code against new, built in the same run.

  bench/compare.py OLD_REF [--build build] [--old-build DIR] [--reps 5]
                   [--examples [--trials N]] [--long] [--no-bench]

Builds OLD_REF (any commit, e.g. the one before a change) in a detached
worktree under a temporary folder, with the same build type as ours, then
runs each benchmark of the old and the new build in turn, the order
shuffled in every repetition, and prints the medians of the wall-clock
times (and of s_per_trial where the benchmark counts it) with the ratio
old/new. The new build runs batched with its helper threads (batched:1/
helpers:3), and, beside it, batched on one thread (helpers:0) and one
evaluation after another (batched:0); the last column is the new run's
CPU time, all its threads together. The old build runs its most batched
variant.

With --examples, every shipped example input (and a 1000-trial run of the
logistic bootstrap) also runs through both dorek7 binaries, each run in a
fresh folder at one fixed path so that the paths in the reports agree: the
output files must be byte for byte the same once the run date and clock
times are masked (the first difference is printed and the script ends with
status 1), and the medians of the runs' wall-clock times are compared.
--trials N cuts every bootstrap example to at most N trials (for a quick
pass).

--long adds the 200-trial bootstrap of the generalized hake fit (about
half a minute a run).
"""

import argparse
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The masks of the run date and the clock that the tests' stored outputs
# use too.
sys.path.insert(0, os.path.join(ROOT, "testing"))
from stored_outputs import masked_file
BENCH_TARGETS = ["bench_bootstrap", "bench_gen", "bench_fit", "bench_objective"]

# (binary, benchmark name without its variant arguments).
PAIRS = [
    ("bench_bootstrap", "bootstrap_run/albacore_logistic_1000/iterations:1"),
    ("bench_gen", "generalized_fit/hake_genfit"),
    ("bench_gen", "generalized_fit/hake_gengrid"),
    ("bench_fit", "logistic_fit/LOGYLD"),
    ("bench_fit", "logistic_fit/LOGEFT"),
]
LONG_PAIRS = [("bench_bootstrap", "bootstrap_run/hake_genfit_200/iterations:1")]
# The single evaluation, the same benchmark in both builds.
SAME = ["objective_evaluation/" + m for m in ("LOGEFT", "LOGYLD", "GENEFT", "GENYLD")]
# The new build's variants: (label, batched, helpers).
VARIANTS = [("new", 1, 3), ("1 thread", 1, 0), ("seq", 0, 0)]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def build(tree, build_dir, targets, jobs):
    if not os.path.exists(os.path.join(build_dir, "build.ninja")):
        run(["cmake", "-S", tree, "-B", build_dir, "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release"], stdout=subprocess.DEVNULL)
    run(["ninja", "-C", build_dir, "-j", str(jobs)] + targets, stdout=subprocess.DEVNULL)


VARIANT_ARG = re.compile(r"/(batched|helpers):(\d+)|/process_time|/real_time")


def variant(name):
    """The name without its variant arguments, and the arguments."""
    args = {m.group(1): int(m.group(2)) for m in VARIANT_ARG.finditer(name) if m.group(1)}
    return VARIANT_ARG.sub("", name), args


def pick(binary, base, batched=None, helpers=None):
    """The benchmark of binary named base with the given arguments; with
    none given, its most batched variant (an old build may have none)."""
    names = subprocess.run([binary, "--benchmark_list_tests"], check=True, capture_output=True,
                           text=True).stdout.split()
    found = []
    for n in names:
        b, args = variant(n)
        if b != base:
            continue
        if batched is not None and (args.get("batched", 0), args.get("helpers", 0)) != (
                batched, helpers):
            continue
        found.append(((args.get("batched", 0), args.get("helpers", 0)), n))
    if not found:
        sys.exit("%s: no benchmark %s" % (binary, base))
    return max(found)[1]


def bench_once(binary, name, workdir):
    out = subprocess.run(
        [binary, "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_format=json"],
        check=True, capture_output=True, text=True, cwd=workdir).stdout
    b = json.loads(out)["benchmarks"]
    if len(b) != 1:
        sys.exit("%s: no single benchmark named %s" % (binary, name))
    r = b[0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[r["time_unit"]]
    return r["real_time"] * scale, r["cpu_time"] * scale, r.get("s_per_trial")


def compare_benchmarks(old_dir, new_dir, pairs, reps, workdir):
    print("%-44s %9s %9s %9s %9s %7s %9s" % ("benchmark (wall s, median)", "old", "new",
                                            "1 thread", "seq", "old/new", "new CPU"))
    for binary, base in pairs:
        old_path = os.path.join(old_dir, "bench", binary)
        new_path = os.path.join(new_dir, "bench", binary)
        sides = [("old", old_path, pick(old_path, base))]
        for label, batched, helpers in VARIANTS:
            sides.append((label, new_path, pick(new_path, base, batched, helpers)))
        runs = {s[0]: [] for s in sides}
        cpu = {s[0]: [] for s in sides}
        trial = {s[0]: [] for s in sides}
        for _ in range(reps):
            random.shuffle(sides)
            for side, path, bench in sides:
                wall, used, per_trial = bench_once(path, bench, workdir)
                runs[side].append(wall)
                cpu[side].append(used)
                if per_trial is not None:
                    trial[side].append(per_trial)
        med = {k: statistics.median(v) for k, v in runs.items()}
        print("%-44s %9.4g %9.4g %9.4g %9.4g %7.2f %9.4g" % (
            base, med["old"], med["new"], med["1 thread"], med["seq"], med["old"] / med["new"],
            statistics.median(cpu["new"])))
        if trial["old"]:
            mt = {k: statistics.median(v) * 1e3 for k, v in trial.items()}
            print("%-44s %9.4g %9.4g %9.4g %9.4g %7.2f" % (
                "  ms per trial", mt["old"], mt["new"], mt["1 thread"], mt["seq"],
                mt["old"] / mt["new"]))
    for name in SAME:
        runs = {"old": [], "new": []}
        sides = [("old", old_dir), ("new", new_dir)]
        for _ in range(reps):
            random.shuffle(sides)
            for side, d in sides:
                runs[side].append(bench_once(os.path.join(d, "bench", "bench_objective"), name,
                                             workdir)[0])
        med = {k: statistics.median(v) for k, v in runs.items()}
        print("%-44s %9.4g %9.4g %9s %9s %7.2f" % (name, med["old"], med["new"], "", "",
                                                 med["old"] / med["new"]))


def example_inputs(trials, scratch):
    """The shipped examples and a 1000-trial logistic bootstrap, as (name, text)."""
    ex = os.path.join(ROOT, "examples")
    cases = []
    for name in sorted(os.listdir(ex)):
        if not name.endswith(".d7inp"):
            continue
        with open(os.path.join(ex, name)) as f:
            text = f.read()
        cases.append((name[:-6], text))
        if name == "albacore-logistic-bot.d7inp":
            cases.append((name[:-6] + "-1000", re.sub(r"(?m)^BOT (\S+) \d+ ", r"BOT \g<1> 1000 ",
                                                      text)))
    if trials:
        def cut(m):
            return "BOT %s %d " % (m.group(1), min(int(m.group(2)), trials))
        cases = [(n, re.sub(r"(?m)^BOT (\S+) (\d+) ", cut, t)) for n, t in cases]
    return cases


def wall_of(cmd, cwd):
    start = time.monotonic()
    with open(os.path.join(cwd, "console.txt"), "wb") as out:
        status = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT).returncode
    wall = time.monotonic() - start
    with open(os.path.join(cwd, "status"), "w") as f:
        f.write("%d\n" % status)
    return wall


def compare_examples(old_dir, new_dir, reps, trials, scratch):
    bins = {"old": os.path.join(old_dir, "apps", "dorek7"),
            "new": os.path.join(new_dir, "apps", "dorek7")}
    work = os.path.join(scratch, "run")
    bad = False
    print("%-48s %11s %11s %7s" % ("example (wall s, median)", "old", "new", "old/new"))
    for name, text in example_inputs(trials, scratch):
        times = {"old": [], "new": []}
        kept = {}
        for rep in range(reps):
            sides = list(bins)
            random.shuffle(sides)
            for side in sides:
                shutil.rmtree(work, ignore_errors=True)
                os.makedirs(work)
                with open(os.path.join(work, name + ".d7inp"), "w") as f:
                    f.write(text)
                times[side].append(wall_of([bins[side], name + ".d7inp"], work))
                if rep == 0:
                    kept[side] = os.path.join(scratch, side + "-" + name)
                    shutil.move(work, kept[side])
        a, b = kept["old"], kept["new"]
        files = sorted(os.listdir(a))
        if files != sorted(os.listdir(b)):
            print("  %s: the runs wrote different files" % name)
            bad = True
        for f in files:
            if os.path.exists(os.path.join(b, f)) and masked_file(
                    os.path.join(a, f)) != masked_file(os.path.join(b, f)):
                print("  %s: %s differs" % (name, f))
                bad = True
        med = {k: statistics.median(v) for k, v in times.items()}
        print("%-48s %11.4g %11.4g %7.2f" % (name, med["old"], med["new"],
                                             med["old"] / med["new"]))
    print("outputs: " + ("DIFFERENT" if bad else "byte for byte the same (dates masked)"))
    return not bad


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old_ref")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"), help="the new build")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--examples", action="store_true")
    ap.add_argument("--trials", type=int, default=0)
    ap.add_argument("--long", action="store_true")
    ap.add_argument("--no-bench", action="store_true")
    ap.add_argument("--old-build", help="an existing build of OLD_REF to use instead")
    args = ap.parse_args()

    scratch = tempfile.mkdtemp(prefix="dorek-compare-")
    old_tree = os.path.join(scratch, "old")
    ok = True
    try:
        targets = BENCH_TARGETS + (["dorek7"] if args.examples else [])
        new_dir = os.path.abspath(args.build)
        if args.old_build:
            old_dir = os.path.abspath(args.old_build)
        else:
            run(["git", "-C", ROOT, "worktree", "add", "--detach", old_tree, args.old_ref],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            old_dir = os.path.join(scratch, "old-build")
            build(old_tree, old_dir, targets, args.jobs)
        build(ROOT, new_dir, targets, args.jobs)
        print("old: %s (%s), new: %s" % (args.old_ref, old_dir, new_dir))
        if not args.no_bench:
            pairs = PAIRS + (LONG_PAIRS if args.long else [])
            bench_dir = os.path.join(scratch, "bench")
            os.makedirs(bench_dir)
            compare_benchmarks(old_dir, new_dir, pairs, args.reps, bench_dir)
        if args.examples:
            ok = compare_examples(old_dir, new_dir, args.reps, args.trials, scratch)
    finally:
        if os.path.exists(old_tree):
            subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", old_tree],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
