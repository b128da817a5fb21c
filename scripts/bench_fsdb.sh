#!/usr/bin/env bash
# make bench-fsdb: the keypair generator run on machines whose file-security store
# (meta/fs.db) holds 1,000, 10,000 and 100,000 extra entries (SIZES="n ..." replaces
# them), against the same run on the bare store; RUNS runs each (11 unless set),
# alternating between the stores. Each run starts from its store as it was prepared.
# Prints the medians of CPU and wall time for each store and their ratios to the
# bare store's (1.0 means as costly). Machines are shared: only the ratios of one run
# count.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
runs=${RUNS:-11}
sizes=${SIZES:-1000 10000 100000}

build_for_bench bench-fsdb KeypairGenerator || exit 1

work=$(mktemp -d "$build/bench-fsdb-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/generator"
# The machine and its bare store come from a first run, as on any run after the first.
export WINPLAT_ROOT=$work/machine
(cd "$work/generator" && "$build/keys/main/KeypairGenerator" > /dev/null)

GENERATOR=$build/keys/main/KeypairGenerator WORK=$work RUNS=$runs SIZES=$sizes PYTHONPATH="$root/scripts" /usr/bin/python3 - <<'PY'
import os, zlib

from bench_medians import alternating_medians

generator, work = os.environ["GENERATOR"], os.environ["WORK"]
runs, sizes = int(os.environ["RUNS"]), [int(n) for n in os.environ["SIZES"].split()]
store = os.path.join(work, "machine", "meta", "fs.db")

with open(store, "rb") as f:
    bare = f.read()
header, body = bare.split(b"\n", 1)
if not header.startswith(b"winplat-fsdb 1 ") or not body:
    raise SystemExit("bench-fsdb: the first run left no store with entries")
# The extra entries: files of a hundred folders, with the security of the store's first.
security = body.split(b"\t", 1)[0]

def prepared(extra):
    lines = [body]
    for n in range(extra):
        lines.append(b"%s\tC:\\Bench\\Folder%03d\\file-%06d.dat\n" % (security, n % 100, n))
    text = b"".join(lines)
    path = os.path.join(work, "store-%d" % extra)
    with open(path, "wb") as f:
        f.write(b"winplat-fsdb 1 %d %08x\n" % (len(text), zlib.crc32(text)) + text)
    return path

stores = {0: prepared(0)}
for n in sizes:
    stores[n] = prepared(n)

medians = alternating_medians(stores, store, generator, os.path.join(work, "generator"), runs)

bare_cpu, bare_wall = medians[0]
print("bench-fsdb: a generator run per store, %d runs each, alternating" % runs)
print("bare store (%d bytes)              CPU median %.3f s, wall median %.3f s" % (len(bare), bare_cpu, bare_wall))
for n in sizes:
    cpu, wall = medians[n]
    print("%7d extra entries (%9d bytes) CPU median %.3f s, wall median %.3f s; ratio to bare: CPU %.2f, wall %.2f"
          % (n, os.path.getsize(stores[n]), cpu, wall, cpu / bare_cpu, wall / bare_wall))
PY
