#!/usr/bin/env bash
# make bench-profile: an INI file written beside processes that read it (profile-bench:
# GetPrivateProfileSectionA in a loop, WritePrivateProfileStringA timed), on a fresh
# machine: READERS reader processes (24 unless set) start, then one process writes the
# file COUNT times (30 unless set), by turns long and short, first as a file nobody holds
# (replaced whole), then held open by a handle (written in its place). Prints, for each,
# the median and the slowest write with the goals, and the reads that gave neither text.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
readers=${READERS:-24}
count=${COUNT:-30}

build_for_bench bench-profile profile-bench winplat-machine || exit 1

work=$(mktemp -d "$build/bench-profile-XXXXXX")
trap 'rm -rf "$work"' EXIT

BENCH=$build/platform/tools/profile-bench TOOL=$build/platform/tools/winplat-machine WORK=$work READERS=$readers \
  COUNT=$count /usr/bin/python3 - <<'PY'
import os, statistics, subprocess, time

bench, tool, work = os.environ["BENCH"], os.environ["TOOL"], os.environ["WORK"]
readers, count = int(os.environ["READERS"]), int(os.environ["COUNT"])
ini = "C:\\S\\s.ini"

def measure(held):
    root = os.path.join(work, "held" if held else "plain")
    subprocess.run([tool, "create", root], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ, WINPLAT_ROOT=root)
    os.makedirs(os.path.join(root, "drive_c", "S"))
    with open(os.path.join(root, "drive_c", "S", "s.ini"), "w") as f:
        f.write("[S]\r\nk=" + "s" * 40 + "\r\n")
    stop = os.path.join(work, "stop-" + ("held" if held else "plain"))
    started = [subprocess.Popen([bench, "read", ini, stop], env=env, stdout=subprocess.PIPE, text=True)
               for _ in range(readers)]
    time.sleep(1)  # the readers at work
    args = [bench, "write", ini, str(count)] + (["held"] if held else [])
    writer = subprocess.run(args, env=env, stdout=subprocess.PIPE, text=True)
    open(stop, "w").close()
    reads = torn = 0
    for process in started:
        out, _ = process.communicate()
        words = out.split()
        if process.returncode or len(words) != 4:
            raise SystemExit("bench-profile: a reader failed (%d): %r" % (process.returncode, out))
        reads += int(words[1])
        torn += int(words[3])
    if writer.returncode:
        raise SystemExit("bench-profile: the writer failed (%d)" % writer.returncode)
    times = [float(line.split()[1]) for line in writer.stdout.splitlines()]
    return times, reads, torn

print("bench-profile: %d writes of an INI file beside %d processes reading it in a loop (%d cores)"
      % (count, readers, os.cpu_count()))
for held in (False, True):
    times, reads, torn = measure(held)
    print("%-34s median %7.3f s (goal <= 0.5 s), slowest %7.3f s (goal <= 3 s); %d reads, %d torn"
          % ("held open (written in its place):" if held else "nobody holds it (replaced whole):",
             statistics.median(times), max(times), reads, torn))
PY
