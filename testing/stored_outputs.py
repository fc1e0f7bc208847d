#!/usr/bin/env python3
"""The outputs of a run against the ones stored for it, with the parts that
change from run to run masked.

  testing/stored_outputs.py check RUN_FOLDER STORED_FOLDER [--inputs NAME...]
  testing/stored_outputs.py store RUN_FOLDER STORED_FOLDER [--inputs NAME...]

Every file in RUN_FOLDER but the inputs is one output of the run. check
ends with status 0 when STORED_FOLDER holds exactly these files and each,
masked, is byte for byte the stored one; else it names each file that
differs, is missing or is new, with its first differing line, and ends
with status 1. store replaces the contents of STORED_FOLDER by the masked
outputs (for a deliberate change of them).

The masks: the run date and the clock times, the elapsed and CPU times,
and the run folder's path (a report shows the input's path), which
becomes RUN_FOLDER. A report shows a long path by its tail and pads a
short one: the stored outputs hold only for runs in a folder whose path
has their run folder's length (the tests use /tmp/dorek-example-XXXXXX).
bench/compare.py masks its runs' outputs with mask() too.
"""

import argparse
import os
import re
import shutil
import sys

_DAYS = rb"(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)"
_MONTHS = rb"(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"

# In this order: the summary line's date and time first, as it starts the
# line; a day name with its date, with the blanks before it (the reports
# align the day name to the right); a date alone (the projection report).
MASKS = [
    (re.compile(rb"(?m)^[0-9]{2} " + _MONTHS + rb" [0-9]{4} [0-9]{4} "), b"DATE TIME "),
    (re.compile(rb" *" + _DAYS + rb", [0-9]{2} " + _MONTHS + rb" [0-9]{4}"), b"DATE"),
    (re.compile(rb"[0-9]{2} " + _MONTHS + rb" [0-9]{4} at "), b"DATE at "),
    (re.compile(rb"[0-9]{1,2}:[0-9]{2}[:.][0-9]{2}"), b"HH:MM:SS"),
    (re.compile(rb"(Elapsed time: ).*"), rb"\1..."),
    (re.compile(rb"(cpu\.time=structure\(.*\n).*"), rb"\1CPU TIME"),
]

FOLDER_TOKEN = b"RUN_FOLDER"


def mask(data, folder=None):
    """data (bytes) with the run date, clock and elapsed times masked, and
    every occurrence of folder (a path) replaced by RUN_FOLDER."""
    if folder:
        data = data.replace(os.fsencode(os.path.abspath(folder)), FOLDER_TOKEN)
    for pattern, replacement in MASKS:
        data = pattern.sub(replacement, data)
    return data


def masked_file(path, folder=None):
    with open(path, "rb") as f:
        return mask(f.read(), folder)


def outputs(run_folder, inputs):
    return sorted(n for n in os.listdir(run_folder)
                  if n not in inputs and os.path.isfile(os.path.join(run_folder, n)))


def first_difference(stored, new):
    """The first line (from 1) where the two texts differ, with both lines."""
    a, b = stored.split(b"\n"), new.split(b"\n")
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else b"(end of file)"
        y = b[i] if i < len(b) else b"(end of file)"
        if x != y:
            return i + 1, x, y
    return None


def check(run_folder, stored_folder, inputs):
    if not os.path.isdir(stored_folder):
        print("%s: no stored outputs (scripts/store_examples.sh stores them)" % stored_folder)
        return 1
    made = outputs(run_folder, inputs)
    stored = sorted(os.listdir(stored_folder))
    bad = False
    for name in sorted(set(stored) - set(made)):
        print("%s: stored, but the run did not write it" % name)
        bad = True
    for name in sorted(set(made) - set(stored)):
        print("%s: written by the run, but not stored" % name)
        bad = True
    for name in sorted(set(made) & set(stored)):
        with open(os.path.join(stored_folder, name), "rb") as f:
            expected = f.read()
        got = masked_file(os.path.join(run_folder, name), run_folder)
        if got != expected:
            line, x, y = first_difference(expected, got)
            print("%s differs from the stored file, first in line %d:\n  stored: %s\n  run:    %s"
                  % (name, line, x.decode("latin-1"), y.decode("latin-1")))
            bad = True
    return 1 if bad else 0


def store(run_folder, stored_folder, inputs):
    shutil.rmtree(stored_folder, ignore_errors=True)
    os.makedirs(stored_folder)
    for name in outputs(run_folder, inputs):
        with open(os.path.join(stored_folder, name), "wb") as f:
            f.write(masked_file(os.path.join(run_folder, name), run_folder))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("action", choices=["check", "store"])
    ap.add_argument("run_folder")
    ap.add_argument("stored_folder")
    ap.add_argument("--inputs", nargs="*", default=[], help="files of the run folder to leave out")
    args = ap.parse_args()
    action = check if args.action == "check" else store
    return action(args.run_folder, args.stored_folder, set(args.inputs))


if __name__ == "__main__":
    sys.exit(main())
