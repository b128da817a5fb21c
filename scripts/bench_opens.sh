#!/usr/bin/env bash
# make bench-opens: files opened through the Windows calls (open-bench: CreateFileA
# OPEN_ALWAYS for reading and writing, sharing both, a 1-byte WriteFile, CloseHandle),
# each measure on a fresh machine, RUNS rounds (3 unless set) of SECONDS_EACH seconds
# (2 unless set) per measure: opens per second of one process with nothing else held,
# of one process while another holds 1,000 and while it holds 10,000 handles, of 8
# processes at once (in all); and the time one process takes to open and hold 1,000 and
# 10,000 handles (folders of 100 files each). Prints the medians and their ratios with
# the goals. Machines are shared: only the ratios of one run count.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
runs=${RUNS:-3}
seconds=${SECONDS_EACH:-2}

build_for_bench bench-opens open-bench winplat-machine || exit 1

work=$(mktemp -d "$build/bench-opens-XXXXXX")
trap 'rm -rf "$work"' EXIT

BENCH=$build/platform/tools/open-bench TOOL=$build/platform/tools/winplat-machine WORK=$work RUNS=$runs \
  SECONDS_EACH=$seconds /usr/bin/python3 - <<'PY'
import os, shutil, statistics, subprocess

bench, tool, work = os.environ["BENCH"], os.environ["TOOL"], os.environ["WORK"]
runs, seconds = int(os.environ["RUNS"]), float(os.environ["SECONDS_EACH"])
machines = 0

def fresh():
    """A new machine root (winplat-machine create) and its environment."""
    global machines
    machines += 1
    root = os.path.join(work, "machine-%d" % machines)
    subprocess.run([tool, "create", root], check=True, stdout=subprocess.DEVNULL)
    return root, dict(os.environ, WINPLAT_ROOT=root)

def fields(text, first, second):
    """The two numbers of open-bench's line "FIRST n SECOND s"."""
    words = text.split()
    if len(words) != 4 or words[0] != first or words[2] != second:
        raise SystemExit("bench-opens: open-bench said %r" % text)
    return float(words[1]), float(words[3])

def opens(env, processes=1):
    """Opens per second of `processes` processes at once, in all."""
    started = [subprocess.Popen([bench, "opens", str(seconds), "C:\\Opens%d" % n], env=env,
                                stdout=subprocess.PIPE, text=True) for n in range(processes)]
    rate = 0.0
    for process in started:
        out, _ = process.communicate()
        if process.returncode:
            raise SystemExit("bench-opens: open-bench opens failed (%d)" % process.returncode)
        count, elapsed = fields(out, "opens", "seconds")
        rate += count / elapsed
    return rate

def held_elsewhere(count):
    """The time a process takes to open and hold `count` handles, and the opens per
    second of another process while it holds them."""
    root, env = fresh()
    holder = subprocess.Popen([bench, "hold", str(count), "C:\\Held"], env=env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        _, hold_time = fields(holder.stdout.readline(), "held", "seconds")
        rate = opens(env)
    finally:
        holder.stdin.close()
        if holder.wait():
            raise SystemExit("bench-opens: open-bench hold failed (%d)" % holder.returncode)
    shutil.rmtree(root)
    return hold_time, rate

def alone(processes):
    root, env = fresh()
    rate = opens(env, processes)
    shutil.rmtree(root)
    return rate

samples = {key: [] for key in ("none", "held1000", "held10000", "hold1000", "hold10000", "eight")}
for run in range(runs):
    samples["none"].append(alone(1))
    for count in (1000, 10000):
        hold_time, rate = held_elsewhere(count)
        samples["hold%d" % count].append(hold_time)
        samples["held%d" % count].append(rate)
    samples["eight"].append(alone(8))
m = {key: statistics.median(values) for key, values in samples.items()}

print("bench-opens: medians of %d rounds, %g s per measure, each on a fresh machine (%d cores)"
      % (runs, seconds, os.cpu_count()))
print("opens per second, one process, nothing else held          %9.0f" % m["none"])
print("opens per second, one process, another holds  1,000       %9.0f" % m["held1000"])
print("opens per second, one process, another holds 10,000       %9.0f" % m["held10000"])
print("opens per second, 8 processes at once, in all             %9.0f" % m["eight"])
print("time to open and hold  1,000 handles (one process)        %9.3f s" % m["hold1000"])
print("time to open and hold 10,000 handles (one process)        %9.3f s" % m["hold10000"])
print("ratios:")
print("  nothing held / 1,000 held elsewhere (opens per second)  %6.2fx (goal <= 1.2x)" % (m["none"] / m["held1000"]))
print("  nothing held / 10,000 held elsewhere (opens per second) %6.2fx (goal <= 1.2x)" % (m["none"] / m["held10000"]))
print("  holding 10,000 / holding 1,000 (time)                   %6.2fx (goal <= 12x)" % (m["hold10000"] / m["hold1000"]))
print("  8 processes / one (opens per second)                    %6.2fx (goal >= 3x)" % (m["eight"] / m["none"]))
PY
