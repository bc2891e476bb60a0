#!/usr/bin/env python3
"""Damage of the catalog's kinds, placed on purpose in real Access files, through morvane-gen.

    gen_classes.py --bin BUILD/bin [--per-class N] [--seed S] [--jobs J] [--keep DIR] FIXTURES...

Every .mdb/.accdb under the given directories (or the given files) whose catalog pages can be
found (not scrambled, not encrypted) is a seed. For each seed and class, N mutants are made with
a generator seeded by (S, file name, class, i), so a run can be repeated:

  A  a live catalog row gets the deleted flag;
  B  a catalog page's row count is one short, or one entry of its row offset table is lost;
  C  a catalog data page names another table definition as its owner;
  E  a live catalog row becomes an overflow pointer to another live catalog row;
  F  the end of a catalog row's variable columns lies past the row;
  G  a column name length in a table definition becomes 0 or 255.

Each mutant is read with --schema and written as modules. The rules:
  - a run that exits 0 has every table and query of the original, and its modules every
    constant of the original's;
  - a run that exits 0 writes no constant that the original does not have whose text holds a
    control character, is empty, or is longer than 64 characters;
  - no run ends by a signal or outlasts the time limit.
The counts by class and exit status are printed; the exit status is 1 when a rule was broken.
"""

import argparse
import collections
import concurrent.futures
import hashlib
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

CLASSES = "ABCEFG"
TIMEOUT = 60


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


class Layout:
    def __init__(self, data):
        self.jet3 = data[0x14] == 0
        self.page = 2048 if self.jet3 else 4096
        self.rco = 0x08 if self.jet3 else 0x0C  # row count of a data page
        self.pages = len(data) // self.page

    def at(self, n):
        return n * self.page


def catalog_pages(data, lay):
    """Data pages owned by the catalog's definition (page 2)."""
    out = []
    for n in range(1, lay.pages):
        p = lay.at(n)
        if data[p] == 0x01 and u32(data, p + 4) == 2:
            out.append(n)
    return out


def rows(data, lay, n):
    """(slot offset, raw offset word, start, end) of every row of data page n."""
    p = lay.at(n)
    count = u16(data, p + lay.rco)
    out = []
    for r in range(count):
        slot = p + lay.rco + 2 + 2 * r
        raw = u16(data, slot)
        start = raw & 0x1FFF
        end = lay.page if r == 0 else (u16(data, slot - 2) & 0x1FFF)
        out.append((slot, raw, start, end))
    return out


def live_rows(data, lay, pages):
    return [(n, r, row) for n in pages for r, row in enumerate(rows(data, lay, n)) if row[1] & 0xC000 == 0]


def mutate(data, cls, rng):
    """The mutant of class cls, or None when the seed offers no place for it."""
    lay = Layout(data)
    m = bytearray(data)
    pages = catalog_pages(data, lay)
    live = live_rows(data, lay, pages)
    if not live:
        return None
    if cls == "A":
        n, r, (slot, raw, _, _) = rng.choice(live)
        struct.pack_into("<H", m, slot, raw | 0x8000)
    elif cls == "B":
        n = rng.choice(pages)
        p = lay.at(n)
        count = u16(m, p + lay.rco)
        if count == 0:
            return None
        if rng.randrange(2):
            struct.pack_into("<H", m, p + lay.rco, count - 1)
        else:
            # One entry of the offset table lost: the ones after it move up.
            k = rng.randrange(count)
            table = p + lay.rco + 2
            entries = [u16(m, table + 2 * i) for i in range(count)]
            del entries[k]
            for i, e in enumerate(entries):
                struct.pack_into("<H", m, table + 2 * i, e)
            struct.pack_into("<H", m, p + lay.rco, count - 1)
    elif cls == "C":
        others = [n for n in range(3, lay.pages) if data[lay.at(n)] == 0x02]
        if not others:
            return None
        n = rng.choice(pages)
        struct.pack_into("<I", m, lay.at(n) + 4, rng.choice(others))
    elif cls == "E":
        if len(live) < 2:
            return None
        (n, r, (slot, raw, start, end)), (tn, tr, _) = rng.sample(live, 2)
        if end - start < 4:
            return None
        struct.pack_into("<H", m, slot, (raw & 0x1FFF) | 0x4000)
        struct.pack_into("<I", m, lay.at(n) + start, (tn << 8) | tr)
    elif cls == "F":
        n, r, (slot, raw, start, end) = rng.choice(live)
        row = lay.at(n) + start
        size = end - start
        cols = m[row] if lay.jet3 else u16(m, row)
        mask = (cols + 7) // 8
        if lay.jet3:
            if size > 256 or size < mask + 3:
                return None
            nvar = m[row + size - mask - 1]
            # Entry nvar (the end of the variable data) lies just before the var count.
            at = row + size - mask - 2 - nvar
            m[at] = min(255, size + 1 + rng.randrange(16))
        else:
            if size < mask + 4:
                return None
            nvar = u16(m, row + size - mask - 2)
            at = row + size - mask - 4 - 2 * nvar
            if at < row + 2:
                return None
            struct.pack_into("<H", m, at, size + 1 + rng.randrange(64))
    elif cls == "G":
        defs = [n for n in range(2, lay.pages) if data[lay.at(n)] == 0x02]
        n = rng.choice(defs)
        p = lay.at(n)
        num_cols_at, idx_at, cols_at, idx_size, col_size, len_size = (
            (0x19, 0x1F, 0x2B, 8, 18, 1) if lay.jet3 else (0x2D, 0x33, 0x3F, 12, 25, 2))
        cols = u16(m, p + num_cols_at)
        at = p + cols_at + u32(m, p + idx_at) * idx_size + cols * col_size
        if cols == 0 or at + len_size > p + lay.page:
            return None
        # Some column's name length, reached by walking the names before it.
        k = rng.randrange(cols)
        for _ in range(k):
            length = m[at] if lay.jet3 else u16(m, at)
            at += len_size + length
            if at + len_size > p + lay.page:
                return None
        value = rng.choice((0, 255))
        if lay.jet3:
            m[at] = value
        else:
            struct.pack_into("<H", m, at, value)
    return bytes(m)


def seeds_of(paths):
    out = []
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                out += [os.path.join(root, f) for f in files if f.endswith((".mdb", ".accdb"))]
        else:
            out.append(path)
    return sorted(out)


def gen(bin_dir, reader, args):
    cmd = [os.path.join(bin_dir, "morvane-gen")] + reader + args
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "hang", b"", b""
    return r.returncode, r.stdout, r.stderr


def objects(schema):
    j = json.loads(schema)
    return {("table", t["name"]) for t in j["tables"]} | {("query", q["name"]) for q in j["queries"]}


CONST = re.compile(rb'^Public Const \S+\s+As \w+ = (.*)$')


def constants(directory):
    out = set()
    for name in ("modDbTblDefs.bas", "modDbQryDefs.bas"):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            for line in f.read().split(b"\r\n"):
                c = CONST.match(line)
                if c:
                    out.add(c.group(1))
                elif line.strip() and not line.startswith((b"'", b"#", b"Private", b"Option", b"Attribute",
                                                          b"Public Enum", b"End Enum")):
                    out.add(line.strip())  # an Enum member
    return out


def bad_constant(value):
    if any(b < 0x20 for b in value) or b"Chr" in value:
        return "a control character"
    if value in (b'""',):
        return "empty"
    text = value[1:-1] if value.startswith(b'"') and value.endswith(b'"') else value.split(b"=")[0].strip()
    if len(text.decode("cp1252", "replace")) > 64:
        return "longer than 64 characters"
    if not text:
        return "empty"
    return None


def run_one(job):
    bin_dir, reader, seed, original, cls, i, mutant, work = job
    path = os.path.join(work, f"{os.path.basename(seed)}.{cls}{i}{os.path.splitext(seed)[1]}")
    with open(path, "wb") as f:
        f.write(mutant)
    out_dir = path + ".out"
    os.mkdir(out_dir)
    status, schema, err = gen(bin_dir, reader, ["--schema", path])
    wstatus, _, werr = gen(bin_dir, reader, ["-q", path, out_dir])
    faults = []
    for s, e in ((status, err), (wstatus, werr)):
        if s == "hang" or (isinstance(s, int) and s < 0):
            faults.append(f"{'hang' if s == 'hang' else 'signal ' + str(-s)}")
    if status == 0:
        missing = original["objects"] - objects(schema)
        if missing:
            faults.append("exit 0 without " + ", ".join(sorted(n for _, n in missing))[:300])
    if wstatus == 0:
        written = constants(out_dir)
        lost = original["constants"] - written
        if lost:
            faults.append(f"exit 0 with {len(lost)} constants of the original missing, as {sorted(lost)[0][:80]!r}")
        for c in sorted(written - original["constants"]):
            why = bad_constant(c)
            if why:
                faults.append(f"a new constant {why}: {c[:80]!r}")
    return cls, path, status, wstatus, faults, err.decode("utf-8", "replace").strip()[-300:]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--per-class", type=int, default=3)
    ap.add_argument("--seed", type=int, default=22)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--keep")
    ap.add_argument("--reader", default="", help="the reader option given to morvane-gen ('' for none)")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    reader = [a.reader] if a.reader else []
    work = tempfile.mkdtemp(prefix="gen-classes-")
    jobs = []
    try:
        for seed in seeds_of(a.paths):
            with open(seed, "rb") as f:
                data = f.read()
            if len(data) < 4096 or not catalog_pages(data, Layout(data)):
                continue
            base = os.path.join(work, "orig-" + hashlib.sha1(seed.encode()).hexdigest()[:8])
            os.mkdir(base)
            status, schema, _ = gen(a.bin, reader, ["--schema", seed])
            wstatus, _, _ = gen(a.bin, reader, ["-q", seed, base])
            if status != 0 or wstatus != 0:
                continue  # refused whole (a password): nothing to lose
            original = {"objects": objects(schema), "constants": constants(base)}
            for cls in CLASSES:
                made = 0
                for i in range(a.per_class * 4):
                    if made == a.per_class:
                        break
                    rng = random.Random(f"{a.seed}:{os.path.basename(seed)}:{cls}:{i}")
                    mutant = mutate(data, cls, rng)
                    if mutant is None or mutant == data:
                        continue
                    jobs.append((a.bin, reader, seed, original, cls, made, mutant, work))
                    made += 1
        counts = collections.Counter()
        faults = 0
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for cls, path, status, wstatus, found, err in pool.map(run_one, jobs):
                counts[(cls, status)] += 1
                if a.verbose:
                    print(f"{cls} {os.path.basename(path)}: {status}/{wstatus} {err}")
                for fault in found:
                    faults += 1
                    print(f"FAULT {cls} {os.path.basename(path)}: {fault}")
                    if a.keep:
                        os.makedirs(a.keep, exist_ok=True)
                        shutil.copy(path, a.keep)
        print(f"{len(jobs)} mutants; by class and exit status of --schema:")
        for cls in CLASSES:
            line = ", ".join(f"exit {s}: {n}" for (c, s), n in sorted(counts.items(), key=str) if c == cls)
            print(f"  {cls}: {line}")
        print(f"{faults} faults")
        return 1 if faults or not jobs else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
