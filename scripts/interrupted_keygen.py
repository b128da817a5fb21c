#!/usr/bin/python3
"""KeypairGenerator interrupted at random moments, in one folder holding an earlier set.

    scripts/interrupted_keygen.py PROGRAM [RUNS]

Makes a machine and a folder in a new temporary folder (under TMPDIR), writes a first
set there, then starts PROGRAM there RUNS times (150 unless given), each sent one of
SIGINT, SIGTERM, SIGHUP at a random moment of a run's usual time (SEED=n gives another
sequence of signals and moments). After each run it
judges the eight files by the public key each holds: the SSH2 file as ssh-keygen -i
reads it, the hex record, the client keypair file, the server keypair file opened as
testing/oracles/key_blob_seal.py opens it. A set is mixed when a keypair's four files
hold different keys, or when some files hold the run's keys and others the earlier
run's. Prints the runs that did not end within 60 s (then killed), the runs that left a
mixed set (one they did not find so) and the exit codes seen; exits 1 when a run hung
or mixed a set.
"""
import base64
import collections
import os
import random
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "oracles"))
import key_blob_seal  # noqa: E402

NAMES = [letter + "_" + kind for letter in "AB"
         for kind in ("HalvernKeypair", "TrevalaneKeypair", "HcfgHexPublicKey", "SSH2PublicKey")]
LIMIT = 60


def strings(data, count, skip=0):
    """The first `count` SSH strings of `data` after `skip` bytes."""
    out, at = [], skip
    for _ in range(count):
        (length,) = struct.unpack(">I", data[at:at + 4])
        out.append(data[at + 4:at + 4 + length])
        at += 4 + length
    return out


def public_key(path):
    """The public-key blob the file holds, else why not."""
    name = os.path.basename(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
        if name.endswith("SSH2PublicKey"):
            line = subprocess.run(["ssh-keygen", "-i", "-m", "RFC4716", "-f", path], capture_output=True,
                                  check=True).stdout.split()
            return base64.b64decode(line[1])
        if name.endswith("HcfgHexPublicKey"):
            return strings(bytes.fromhex(data.decode()), 2, 10)[1]
        if name.endswith("TrevalaneKeypair"):
            return strings(data, 2, 1)[1]
        opened = key_blob_seal.open_blob(b"", base64.b64decode(data))
        return strings(opened[1], 1)[0] if opened else "sealed blob does not open"
    except (OSError, ValueError, IndexError, struct.error, subprocess.CalledProcessError) as e:
        return "unreadable: %s" % e


def keys_of(folder):
    return {name: public_key(os.path.join(folder, name)) for name in NAMES}


def mixed(keys, earlier):
    """What makes the set mixed; "" for one whole set."""
    for letter in "AB":
        if len({repr(keys[n]) for n in NAMES if n[0] == letter}) != 1:
            return letter + "'s files hold different keys"
    if len({keys[n] == earlier[n] for n in NAMES}) != 1:
        return "files of two runs"
    return ""


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    base = tempfile.mkdtemp(prefix="interrupted-keygen-")
    work = os.path.join(base, "work")
    os.mkdir(work)
    env = dict(os.environ, WINPLAT_ROOT=os.path.join(base, "machine"))

    def start():
        return subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # A run's usual time, from three whole runs; the first makes the earlier set.
    times = []
    for _ in range(3):
        began = time.monotonic()
        if start().wait() != 0:
            raise SystemExit("interrupted_keygen: an uninterrupted run failed")
        times.append(time.monotonic() - began)
    usual = statistics.median(times)
    earlier = keys_of(work)
    if mixed(earlier, earlier):
        raise SystemExit("interrupted_keygen: the uninterrupted run left " + mixed(earlier, earlier))

    hung, mixes, codes, leftovers = 0, [], collections.Counter(), 0
    rng = random.Random(int(os.environ.get("SEED", "1")))
    for run in range(runs):
        sent = rng.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
        delay = rng.uniform(0, usual * 1.1)
        before = {name for name in os.listdir(work) if "~" in name}
        process = start()
        time.sleep(delay)
        process.send_signal(sent)
        try:
            codes[process.wait(LIMIT)] += 1
        except subprocess.TimeoutExpired:
            hung += 1
            process.kill()
            process.wait()
        keys = keys_of(work)
        fault = mixed(keys, earlier)
        # A mixed set left as it was found is the mix of an earlier run.
        if fault and keys != earlier:
            mixes.append("run %d (%s after %.3f s): %s" % (run + 1, signal.Signals(sent).name, delay, fault))
        leftovers += any("~" in name and name not in before for name in os.listdir(work))
        earlier = keys
    subprocess.run(["rm", "-rf", base])

    print("interrupted_keygen: %d runs, a run's usual time %.3f s" % (runs, usual))
    print("runs that did not end within %d s: %d" % (LIMIT, hung))
    print("runs that left a mixed set: %d" % len(mixes))
    for line in mixes:
        print("  " + line)
    print("exit codes: " + ", ".join("%d: %d runs" % (code, n) for code, n in sorted(codes.items())))
    print("runs that left temporaries of their own for the next one: %d" % leftovers)
    return 1 if hung or mixes else 0


if __name__ == "__main__":
    sys.exit(main())
