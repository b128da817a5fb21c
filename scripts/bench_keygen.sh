#!/usr/bin/env bash
# make bench-keygen: the keypair generator (two 1024-bit DSA keypairs, eight files)
# against two runs of `ssh-keygen -t dsa -b 1024 -N '' -f` (two keys), alternating,
# RUNS times each (801 unless set); prints the medians of CPU and wall time and the
# ratio of the CPU medians (generator / ssh-keygen: 1.0 means as costly, lower is
# better). The prime search makes single runs vary widely (one key takes from a few
# to over twenty milliseconds): only medians count, and on a shared machine only the
# ratio of one run. The ratio of 201 runs each still moves by about 0.04 from run to
# run; that of 801 by about half as much.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-bench
jobs=${JOBS:-4}
runs=${RUNS:-801}

build_for_bench bench-keygen KeypairGenerator || exit 1

work=$(mktemp -d "$build/bench-keygen-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/generator" "$work/ssh-keygen"
# The machine is made before the first timed run, as on any run after the first.
export WINPLAT_ROOT=$work/machine
(cd "$work/generator" && "$build/keys/main/KeypairGenerator" > /dev/null)

GENERATOR=$build/keys/main/KeypairGenerator WORK=$work RUNS=$runs /usr/bin/python3 - <<'PY'
import os, resource, statistics, subprocess, time

generator, work, runs = os.environ["GENERATOR"], os.environ["WORK"], int(os.environ["RUNS"])

def timed(commands, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, cwd=cwd, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), wall

def ssh_keygen_pair():
    folder = os.path.join(work, "ssh-keygen")
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    keygen = ["ssh-keygen", "-q", "-t", "dsa", "-b", "1024", "-N", ""]
    return timed([keygen + ["-f", "A_key"], keygen + ["-f", "B_key"]], folder)

ours, theirs = [], []
for run in range(runs):
    ours.append(timed([[generator]], os.path.join(work, "generator")))
    theirs.append(ssh_keygen_pair())
for name in ("A_HalvernKeypair", "B_SSH2PublicKey"):
    if not os.path.getsize(os.path.join(work, "generator", name)):
        raise SystemExit("bench-keygen: the generator wrote an empty " + name)

def medians(samples):
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples)

(oc, ow), (tc, tw) = medians(ours), medians(theirs)
print("bench-keygen: two 1024-bit DSA keys, %d runs each, alternating" % runs)
print("generator (8 files)          CPU median %.3f s, wall median %.3f s" % (oc, ow))
print("ssh-keygen -t dsa, two runs  CPU median %.3f s, wall median %.3f s" % (tc, tw))
print("ratio of CPU medians generator / ssh-keygen %.2f (goal <= 0.45)" % (oc / tc))
PY
