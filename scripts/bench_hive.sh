#!/usr/bin/env bash
# make bench-hive: a program's registry writes (hive-bench-writer) on machines whose
# HKLM hive holds 1,000, 10,000 and 100,000 extra values in one key and as many extra
# keys (SIZES="n ..." replaces them), against the same run on the bare hive; RUNS runs
# each (11 unless set), alternating between the hives. Each run starts from its hive as
# it was prepared. Prints the medians of CPU and wall time for each hive and their
# ratios to the bare hive's (1.0 means as costly). Machines are shared: only the ratios
# of one run count.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
runs=${RUNS:-11}
sizes=${SIZES:-1000 10000 100000}

build_for_bench bench-hive hive-bench-writer || exit 1

work=$(mktemp -d "$build/bench-hive-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/writer"
# The machine and its bare hive come from a first run, as on any run after the first.
export WINPLAT_ROOT=$work/machine
(cd "$work/writer" && "$build/platform/tools/hive-bench-writer")

WRITER=$build/platform/tools/hive-bench-writer WORK=$work RUNS=$runs SIZES=$sizes PYTHONPATH="$root/scripts" /usr/bin/python3 - <<'PY'
import os, zlib

from bench_medians import alternating_medians

writer, work = os.environ["WRITER"], os.environ["WORK"]
runs, sizes = int(os.environ["RUNS"]), [int(n) for n in os.environ["SIZES"].split()]
hive = os.path.join(work, "machine", "registry", "HKLM.hive")

with open(hive, "rb") as f:
    first = f.read()
header, body = first.split(b"\n", 1)
if not header.startswith(b"winplat-hive 1 ") or not body.startswith(b"[]\n@sd="):
    raise SystemExit("bench-hive: the first run left no HKLM hive")
# The bare hive: without what the first run wrote. The extra keys have the security of
# SOFTWARE (every key below it inherits the same).
lines = body.split(b"\n")
security = lines[lines.index(b"[SOFTWARE]") + 1]
bare, skipping = [], False
for line in lines[:-1]:
    if line.startswith(b"["):
        skipping = line.startswith(b"[SOFTWARE\\BenchExtra") or line.startswith(b"[SOFTWARE\\Quarvel\\HiveBench")
    if not skipping:
        bare.append(line + b"\n")
bare = b"".join(bare)

def prepared(extra):
    parts = [bare]
    if extra:
        parts.append(b"[SOFTWARE\\BenchExtra]\n%s\n" % security)
        parts.append(b"[SOFTWARE\\BenchExtra\\Values]\n%s\n" % security)
        for n in range(extra):
            parts.append(b'"Value%06d"=1:%s\n' % (n, (b"value %06d\0" % n).hex().upper().encode()))
        parts.append(b"[SOFTWARE\\BenchExtra\\Keys]\n%s\n" % security)
        for g in range(100):
            parts.append(b"[SOFTWARE\\BenchExtra\\Keys\\Group%02d]\n%s\n" % (g, security))
        for n in range(extra):
            parts.append(b"[SOFTWARE\\BenchExtra\\Keys\\Group%02d\\Key%06d]\n%s\n" % (n % 100, n, security))
    text = b"".join(parts)
    path = os.path.join(work, "hive-%d" % extra)
    with open(path, "wb") as f:
        f.write(b"winplat-hive 1 %d %08x\n" % (len(text), zlib.crc32(text)) + text)
    return path

hives = {0: prepared(0)}
for n in sizes:
    hives[n] = prepared(n)

medians = alternating_medians(hives, hive, writer, os.path.join(work, "writer"), runs)

bare_cpu, bare_wall = medians[0]
print("bench-hive: a writer run per hive, %d runs each, alternating" % runs)
print("bare hive (%d bytes)                          CPU median %.3f s, wall median %.3f s"
      % (os.path.getsize(hives[0]), bare_cpu, bare_wall))
for n in sizes:
    cpu, wall = medians[n]
    print("%7d extra values and keys (%9d bytes) CPU median %.3f s, wall median %.3f s; ratio to bare: CPU %.2f, wall %.2f"
          % (n, os.path.getsize(hives[n]), cpu, wall, cpu / bare_cpu, wall / bare_wall))
PY
