#!/usr/bin/env bash
# make bench-archive: a 100 MiB payload (40 MiB random bytes, 60 MiB text) packed by
# archive-builder, then unpacked five times each, alternating, by the installer's
# archive writer (archive-unpack-bench, into a fresh machine) and by
# `xz --format=lzma -dc` into a file; prints the medians of CPU and wall time and their
# ratio (xz / writer: 1.0 or more means the writer is as fast or faster). Machines are
# shared: only the ratio of one run counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}

build_for_bench bench-archive archive-builder archive-unpack-bench winplat-machine || exit 1

work=$(mktemp -d "$build/bench-archive-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((40 * 1024 * 1024)) /dev/urandom > random.bin
/usr/bin/python3 - <<'PY'
import random
words = "the server keeps its settings in the registry and reads them again when a change is signalled".split()
rng = random.Random(7)
with open("text.txt", "w") as out:
    size, n = 0, 0
    while size < 60 * 1024 * 1024:
        n += 1
        line = "%d %s\n" % (n, " ".join(rng.choice(words) for _ in range(12)))
        out.write(line)
        size += len(line)
PY
mkdir -p resources/BINARY
"$build/installer/tools/archive-builder" resources/BINARY/130 Halvern.exe random.bin notes.txt text.txt

BUILD=$build /usr/bin/python3 - <<'PY'
import os, resource, shutil, statistics, subprocess, time

build = os.environ["BUILD"]
archive = "resources/BINARY/130"

def timed(command, env=None, stdout=subprocess.DEVNULL):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, check=True, env=env, stdout=stdout)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall

ours, xz = [], []
for run in range(5):
    machine = os.path.abspath("machine-%d" % run)
    subprocess.run([build + "/platform/tools/winplat-machine", "create", machine], check=True)
    env = dict(os.environ, WINPLAT_ROOT=machine, WINPLAT_RESOURCE_DIR=os.path.abspath("resources"))
    ours.append(timed([build + "/installer/tools/unpack_bench/archive-unpack-bench"], env=env))
    shutil.rmtree(machine)
    with open("xz.out", "wb") as out:
        xz.append(timed(["xz", "--format=lzma", "-dc", archive], stdout=out))
    os.remove("xz.out")

def medians(runs):
    return statistics.median(c for c, _ in runs), statistics.median(w for _, w in runs)

ours_cpu, ours_wall = medians(ours)
xz_cpu, xz_wall = medians(xz)
print("archive: %d bytes packed, 100 MiB unpacked; medians of 5 runs each" % os.path.getsize(archive))
print("archive writer: cpu %.2f s, wall %.2f s" % (ours_cpu, ours_wall))
print("xz -d:          cpu %.2f s, wall %.2f s" % (xz_cpu, xz_wall))
print("ratio (xz / writer): cpu %.2f, wall %.2f" % (xz_cpu / ours_cpu, xz_wall / ours_wall))
PY
