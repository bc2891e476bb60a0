#!/usr/bin/env python3
"""Damaged copies of real Access files through morvane-gen, counted by how each run ended.

    gen_fuzz.py --bin BUILD/bin [--mutants N] [--jobs J] [--seed S] [--keep DIR] FIXTURES...

Every .mdb/.accdb under the given directories (or the given files) is a seed, and every .json
description among them, made into a database with morvane-mkdb from BUILD/bin (their tables
and queries carry the prefixes, so the generator reads them: damage shows in its modules). Mutant i is made
from seed i mod the seed count with a generator seeded by (S, i), so a run can be repeated and
one mutant remade: bit flips, overwritten integers, page numbers past the end of the file (as a
page number or as a row pointer, page << 8 | row), truncation anywhere and at a page boundary,
zeroed, swapped and duplicated pages. Every third run is `--schema`, the others write the
modules into a directory of their own; all with -v, which shows the error traces.

A run is a fault when it
  - exits 0 while it wrote an error trace ("ERROR:" lines on standard error): damage passed
    as success;
  - ends by a signal (a crash), or is still running after the time limit (a hang).
The counts by exit status are printed at the end; the exit status is 1 when any fault occurred.
With --keep DIR the mutants of the faults are kept there.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

SHAPES = ("flip", "int", "past-end", "cut", "cut-at-page", "zero-page", "swap-pages", "dup-page")


def page_size(data):
    return 2048 if len(data) > 0x14 and data[0x14] == 0 else 4096


def mutate(seed, rng):
    m = bytearray(seed)
    page = page_size(m)
    shapes = []
    for _ in range(1 + rng.randrange(4)):
        if not m:
            break
        pages = len(m) // page
        # Mostly the first pages: the header, the catalog and the small tables lie there.
        limit = min(len(m), page * 24) if rng.randrange(2) else len(m)
        at = rng.randrange(limit)
        shape = rng.choice(SHAPES)
        shapes.append(shape)
        if shape == "flip":
            for _ in range(1 + rng.randrange(8)):
                m[rng.randrange(limit)] ^= 1 << rng.randrange(8)
        elif shape == "int":
            value = rng.choice((0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 4096, 2048, 0x3FFFFFFF))
            m[at:at + 4] = struct.pack("<I", value)[: len(m) - at]
        elif shape == "past-end":
            past = pages + rng.randrange(64)
            value = past if rng.randrange(2) else ((past << 8) | rng.randrange(4)) & 0xFFFFFFFF
            m[at:at + 4] = struct.pack("<I", value)[: len(m) - at]
        elif shape == "cut":
            del m[at:]
        elif shape == "cut-at-page":
            del m[(at // page) * page:]
        elif shape == "zero-page" and pages > 1:
            p = 1 + rng.randrange(pages - 1)
            m[p * page:(p + 1) * page] = bytes(page)
        elif shape in ("swap-pages", "dup-page") and pages > 2:
            a, b = 1 + rng.randrange(pages - 1), 1 + rng.randrange(pages - 1)
            pa, pb = bytes(m[a * page:(a + 1) * page]), bytes(m[b * page:(b + 1) * page])
            m[b * page:(b + 1) * page] = pa
            if shape == "swap-pages":
                m[a * page:(a + 1) * page] = pb
    return bytes(m), shapes


def seeds_of(paths):
    out = []
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                out += [os.path.join(root, f) for f in files if f.endswith((".mdb", ".accdb", ".json"))]
        else:
            out.append(path)
    return sorted(out)


def run_one(args, seeds, i):
    seed_path, data = seeds[i % len(seeds)]
    rng = random.Random(f"{args.seed}:{i}")
    bytes_, shapes = mutate(data, rng)
    work = tempfile.mkdtemp(prefix="morvane-genfuzz-")
    try:
        db = os.path.join(work, "mutant" + os.path.splitext(seed_path)[1])
        with open(db, "wb") as f:
            f.write(bytes_)
        schema = i % 3 == 2
        # -v: the error traces on standard error (the generated text goes to standard output).
        cmd = [os.path.join(args.bin, "morvane-gen"), "-v"] + (["--schema", db] if schema else [db, work])
        try:
            p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=args.timeout)
            status = p.returncode
            errors = sum(1 for line in p.stderr.splitlines() if line.startswith(b"ERROR:"))
        except subprocess.TimeoutExpired:
            status, errors = "hang", 0
        fault = None
        if status == "hang":
            fault = "hang"
        elif status < 0:
            fault = "crash"
        elif status == 0 and errors > 0:
            fault = "exit 0 with an error trace"
        if fault and args.keep:
            os.makedirs(args.keep, exist_ok=True)
            shutil.copy(db, os.path.join(args.keep, f"{fault.split()[0]}-{i}{os.path.splitext(db)[1]}"))
        return i, seed_path, schema, status, errors, fault, shapes
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True, help="the directory of morvane-gen and morvane-jet-reader")
    ap.add_argument("--mutants", type=int, default=20000)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--seed", default="morvane")
    ap.add_argument("--timeout", type=float, default=30.0, help="seconds before a run counts as a hang")
    ap.add_argument("--keep", help="keep the mutants of the faults here")
    ap.add_argument("fixtures", nargs="+")
    args = ap.parse_args()

    seeds = []
    made = tempfile.mkdtemp(prefix="morvane-genfuzz-seeds-")
    try:
        for path in seeds_of(args.fixtures):
            if path.endswith(".json"):
                db = os.path.join(made, os.path.basename(path)[:-5] + ".mdb")
                p = subprocess.run([os.path.join(args.bin, "morvane-mkdb"), path, db], capture_output=True)
                if p.returncode != 0:
                    continue  # a description the writer refuses on purpose
                path_bytes = db
            else:
                path_bytes = path
            with open(path_bytes, "rb") as f:
                seeds.append((path, f.read()))
    finally:
        shutil.rmtree(made, ignore_errors=True)
    if not seeds:
        print("gen_fuzz.py: no .mdb or .accdb files", file=sys.stderr)
        return 2

    by_status = collections.Counter()
    faults = collections.Counter()
    errors_total = 0
    shown = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for i, seed_path, schema, status, errors, fault, shapes in pool.map(
                lambda i: run_one(args, seeds, i), range(args.mutants)):
            by_status[str(status)] += 1
            errors_total += errors
            if fault:
                faults[fault] += 1
                if shown < 20:
                    shown += 1
                    mode = "--schema" if schema else "modules"
                    print(f"FAULT {fault}: mutant {i} of {os.path.basename(seed_path)} ({mode}; {', '.join(shapes)})")

    print(f"{args.mutants} mutants of {len(seeds)} files (seed {args.seed!r}), {errors_total} error lines in all")
    print("by exit status: " + ", ".join(f"{k}: {v}" for k, v in sorted(by_status.items(), key=lambda kv: kv[0])))
    print(f"exit 0 with an error trace: {faults['exit 0 with an error trace']}, crashes: {faults['crash']}, "
          f"hangs: {faults['hang']}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
