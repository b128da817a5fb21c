#!/usr/bin/python3
"""Interrupts each program at random moments with one of SIGINT, SIGTERM and SIGHUP (in
half the runs a second one 0 to 20 ms later) and counts the runs that did not end within
the bound and, for the keypair generator, the key sets it left mixed.

    scripts/interrupt_check.py [COUNT] [--build DIR] [--programs NAME,...] [--bound S] [--seed N]

COUNT runs of each program (10 unless given), those of the test build (build-test/ of
this checkout unless --build names another), each on a machine of its own in a scratch
folder, each signalled at a moment drawn between its start and the length of a whole
run: KeypairGenerator ("generator") in a folder that holds an earlier set; cfgshell
("cfgshell") at its prompt, its input an open pipe, after up to three lines; the server
installer ("halvern") and the client installer ("trevalane"), each over its earlier
installation (-force); the SSH demo server ("server") while the demo client runs "cat" through
it, and the demo client ("client"); and the generator started from an interactive bash on
a terminal of its own that is closed at a random moment ("terminal"; the shell and the
terminal each send it SIGHUP, as a closed terminal window does). A run that still runs S
seconds (3 unless --bound) after its signal did not end; it is killed. The generator's
eight files must stay one set: for each letter its four files give one public key
(A_SSH2PublicKey as ssh-keygen reads it, A_HcfgHexPublicKey, A_TrevalaneKeypair, and
A_HalvernKeypair opened as the tests' model of the seal does), and A and B are both the
earlier set's or both new.
A mixed set is named and replaced by an uninterrupted run. Exit status 1 when a run did
not end or a set was mixed, 2 when the check itself cannot run.
"""
import argparse
import base64
import collections
import os
import pty
import random
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "testing", "oracles"))
sys.dont_write_bytecode = True  # nothing written into the source tree
import key_blob_seal  # noqa: E402

SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
PROGRAMS = ["generator", "cfgshell", "halvern", "trevalane", "server", "client", "terminal"]
# How long after the first signal a second one may come, in half the runs.
SECOND_WITHIN = 0.02
LETTERS = "AB"


class Tally:
    """What the runs of one program gave."""

    def __init__(self):
        self.runs = 0
        self.twice = 0  # runs that got a second signal
        self.before = 0  # ended before its signal came
        self.hung = []  # (run, signal name, delay) of the runs that did not end
        self.slowest = 0.0
        self.statuses = collections.Counter()
        self.sets = collections.Counter()
        self.mixed = []

    def line(self, name):
        text = "%-10s %d runs: %d signalled in time and ended (slowest end %.2f s; %d signalled twice), " \
               "%d ended before the signal, %d did not end" % (
                   name, self.runs, self.runs - self.before - len(self.hung), self.slowest, self.twice, self.before,
                   len(self.hung))
        text += "; exit statuses " + ", ".join("%s x%d" % (s, n) for s, n in sorted(self.statuses.items()))
        if self.sets:
            text += "; key sets: %d earlier kept, %d new, %d mixed" % (self.sets["earlier"], self.sets["new"],
                                                                       len(self.mixed))
        return text


def status_text(code):
    return "signal %d" % -code if code < 0 else str(code)


def interrupt(tally, run, start, delay, bound, rng):
    """Starts a run (`start` gives its process, in a process group of its own), signals
    it after `delay` seconds (in half the runs a second time up to 20 ms later, as a
    closed terminal or an impatient user does) and waits `bound` seconds for its end;
    then ends what is left of its group."""
    sig = rng.choice(SIGNALS)
    second = rng.choice(SIGNALS) if rng.random() < 0.5 else None
    apart = rng.uniform(0, SECOND_WITHIN)
    process = start()
    time.sleep(delay)
    tally.runs += 1
    if process.poll() is not None:
        tally.before += 1
    else:
        process.send_signal(sig)
        signalled = time.monotonic()
        if second is not None:
            time.sleep(apart)
            if process.poll() is None:
                process.send_signal(second)
                tally.twice += 1
        try:
            process.wait(timeout=bound)
            tally.slowest = max(tally.slowest, time.monotonic() - signalled)
        except subprocess.TimeoutExpired:
            tally.hung.append((run, sig.name, delay))
            process.kill()
            process.wait()
    tally.statuses[status_text(process.returncode)] += 1
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def as_from_a_console():
    """In a started program: the signals a console sends act as they do there, even
    where this check runs with them ignored (a background job of a shell)."""
    for sig in SIGNALS:
        signal.signal(sig, signal.SIG_DFL)


def started(argv, **popen):
    """A program in a process group of its own, the console's signals at their defaults."""
    return subprocess.Popen(argv, start_new_session=True, preexec_fn=as_from_a_console, **popen)


def starter(argv, **popen):
    return lambda: started(argv, **popen)


def timed(argv, **popen):
    """The length of a whole run that must succeed."""
    start = time.monotonic()
    subprocess.run(argv, check=True, **popen)
    return time.monotonic() - start


def length_of(args, argv, **popen):
    """The median length of whole runs after a first one (which makes the machine): of
    three for a long check (a run's length varies), of one for a short one."""
    timed(argv, **popen)
    return statistics.median(timed(argv, **popen) for _ in range(3 if args.count >= 10 else 1))


# The generator's files.

def wire_string(data, at):
    (n,) = struct.unpack(">I", data[at:at + 4])
    return data[at + 4:at + 4 + n], at + 4 + n


def public_keys(folder, letter):
    """The public-key blob each of the letter's four files gives; None for one unreadable."""
    path = lambda name: os.path.join(folder, letter + name)  # noqa: E731
    keys = {}
    try:
        line = subprocess.run(["ssh-keygen", "-i", "-m", "RFC4716", "-f", path("_SSH2PublicKey")], check=True,
                              capture_output=True, text=True).stdout.split()
        keys["SSH2PublicKey"] = base64.b64decode(line[1])
    except (subprocess.CalledProcessError, IndexError, ValueError):
        keys["SSH2PublicKey"] = None
    readers = {
        # version, level, the time it was made, an empty comment, the blob
        "HcfgHexPublicKey": lambda data: wire_string(bytes.fromhex(data.decode()), 10 + 4)[0],
        # a version byte, an empty comment, the blob
        "TrevalaneKeypair": lambda data: wire_string(data, 1 + 4)[0],
        # the sealed keypair under the empty key text: the blob, then the private record
        "HalvernKeypair": lambda data: wire_string(key_blob_seal.open_blob(b"", base64.b64decode(data))[1], 0)[0],
    }
    for name, read in readers.items():
        try:
            with open(path("_" + name), "rb") as file:
                keys[name] = read(file.read()) or None
        except (OSError, ValueError, TypeError, struct.error):
            keys[name] = None
    return keys


def key_set(folder):
    """(A blob, B blob) of a whole set; else a text that says what is mixed."""
    blobs = []
    for letter in LETTERS:
        keys = public_keys(folder, letter)
        if None in keys.values() or len(set(keys.values())) != 1:
            groups = collections.defaultdict(list)
            for name, blob in keys.items():
                groups[blob].append(letter + "_" + name)
            return "files that disagree: " + " / ".join(", ".join(names) for names in groups.values())
        blobs.append(keys["SSH2PublicKey"])
    return tuple(blobs)


def judge_set(tally, run, folder, earlier, rerun):
    """Counts the set the run left against the earlier one; a mixed set is named and
    replaced by a whole run (`rerun`). The set the next run starts from."""
    now = key_set(folder)
    if not isinstance(now, str) and now == earlier:
        tally.sets["earlier"] += 1
    elif not isinstance(now, str) and now[0] != earlier[0] and now[1] != earlier[1]:
        tally.sets["new"] += 1
    else:
        if not isinstance(now, str):
            now = "A %s, B %s" % tuple("new" if n != e else "earlier" for n, e in zip(now, earlier))
        tally.mixed.append("run %d: %s" % (run, now))
        rerun()
        now = key_set(folder)
        if isinstance(now, str):
            raise OSError("a whole run of the generator left no whole set: " + now)
    return now


def generator_folder(args, work, build, name):
    """The generator, a folder of its own holding an earlier set, and how it runs quietly
    there; the length of a whole run."""
    program = os.path.join(build, "keys/main/KeypairGenerator")
    folder = os.path.join(work, name)
    os.mkdir(folder)
    quiet = dict(cwd=folder, env=dict(os.environ, WINPLAT_ROOT=os.path.join(work, "machine-" + name)),
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    length = length_of(args, [program], **quiet)
    return program, folder, quiet, length


def check_generator(args, work, build, rng):
    tally = Tally()
    program, folder, quiet, length = generator_folder(args, work, build, "generator")
    earlier = key_set(folder)
    if isinstance(earlier, str):
        raise OSError("a whole run of the generator left no whole set: " + earlier)
    for run in range(1, args.count + 1):
        interrupt(tally, run, starter([program], **quiet), rng.uniform(0, length), args.bound, rng)
        earlier = judge_set(tally, run, folder, earlier, lambda: timed([program], **quiet))
    return tally


def session(leader):
    """The processes of the session `leader` led that have not ended, by pid: their
    command names."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as file:
                name, fields = file.read().split(" (", 1)[1].rsplit(") ", 1)
        except (OSError, ValueError):
            continue
        fields = fields.split()
        if int(fields[3]) == leader and fields[0] != "Z":
            found[int(entry)] = name
    return found


def check_terminal(args, work, build, rng):
    """The generator typed into an interactive bash on a terminal of its own, the
    terminal closed at a random moment of the run: the shell forwards its SIGHUP to the
    generator's job, and the kernel sends the job another once the shell is gone."""
    tally = Tally()
    program, folder, quiet, length = generator_folder(args, work, build, "terminal")
    earlier = key_set(folder)
    if isinstance(earlier, str):
        raise OSError("a whole run of the generator left no whole set: " + earlier)
    env = dict(quiet["env"], HISTFILE="/dev/null", PS1="$ ", TERM="dumb")
    for run in range(1, args.count + 1):
        shell, terminal = pty.fork()
        if shell == 0:
            try:
                os.chdir(folder)
                os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
            finally:
                os._exit(127)
        # What the terminal shows is a prompt and the line: it fits its buffer.
        os.write(terminal, shlex.quote(program).encode() + b" >/dev/null 2>&1\n")
        end = time.monotonic() + 60
        while "KeypairGenerat" not in "".join(session(shell).values()):
            if time.monotonic() > end:
                raise OSError("the shell on the terminal did not start the generator")
            time.sleep(0.002)
        time.sleep(rng.uniform(0, length))
        tally.runs += 1
        os.close(terminal)
        closed = time.monotonic()
        while session(shell) and time.monotonic() - closed < args.bound:
            time.sleep(0.005)
        left = session(shell)
        if left:
            tally.hung.append((run, "a closed terminal", 0.0))
            for stray in left:
                try:
                    os.kill(stray, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        else:
            tally.slowest = max(tally.slowest, time.monotonic() - closed)
        _, status = os.waitpid(shell, 0)
        tally.statuses["shell " + status_text(-os.WTERMSIG(status) if os.WIFSIGNALED(status) else
                                              os.WEXITSTATUS(status))] += 1
        earlier = judge_set(tally, run, folder, earlier, lambda: timed([program], **quiet))
    return tally


def check_cfgshell(args, work, build, rng):
    tally = Tally()
    program = os.path.join(build, "config/cfgshell")
    lines = ["server.acceptDelayMs 350", "q server.acceptDelayMs", "regsave", "q server.maxSessions",
             "proxyProfiles.Clear"]
    env = dict(os.environ, WINPLAT_ROOT=os.path.join(work, "machine-cfgshell"))
    output = open(os.path.join(work, "cfgshell.out"), "wb")
    length = length_of(args, [program], input=("\n".join(lines) + "\n").encode(), env=env, stdout=output,
                       stderr=output)
    for run in range(1, args.count + 1):
        read, write = os.pipe()
        typed = "".join(line + "\n" for line in rng.sample(lines, rng.randint(0, 3)))
        os.write(write, typed.encode())
        interrupt(tally, run, starter([program], env=env, stdin=read, stdout=output, stderr=output),
                  rng.uniform(0, length * 1.5), args.bound, rng)
        os.close(read)
        os.close(write)  # the input stays open until the run ended
    return tally


def check_installer(args, work, build, rng, path, folder):
    tally = Tally()
    # -force: a run cut short leaves files a plain rerun refuses to replace, as a kill does.
    argv = [os.path.join(build, path), "-installDir=C:\\Program Files\\" + folder, "-acceptEULA", "-force"]
    quiet = dict(env=dict(os.environ, WINPLAT_ROOT=os.path.join(work, "machine-" + os.path.basename(path))),
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    length = length_of(args, argv, **quiet)
    for run in range(1, args.count + 1):
        interrupt(tally, run, starter(argv, **quiet), rng.uniform(0, length), args.bound, rng)
    return tally


def listening_port(path, since, limit=60):
    """The port the demo server says it listens on, in its log from `since` on."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        with open(path) as file:
            file.seek(since)
            for line in file:
                if line.startswith("listening on "):
                    return int(line.split()[2])
        time.sleep(0.02)
    raise OSError("the demo server did not say where it listens")


def check_ssh(args, work, build, rng, role):
    """The demo server signalled while the demo client runs "cat" through it, or the
    client signalled while it runs "cat" through a server that goes on."""
    tally = Tally()
    server = os.path.join(build, "SSH2/quassh/demo/server/quassh-demo-server")
    client = os.path.join(build, "SSH2/quassh/demo/client/quassh-demo-client")
    keys = os.path.join(work, "ssh-" + role)
    os.mkdir(keys)
    for name in ("host_rsa", "user_rsa"):
        subprocess.run(["ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-m", "PEM", "-f",
                        os.path.join(keys, name)], check=True)
    shutil.copy(os.path.join(keys, "user_rsa.pub"), os.path.join(keys, "authorized"))
    data = os.path.join(keys, "data")
    with open(data, "wb") as file:
        file.write(rng.randbytes(4 << 20))
    env = dict(os.environ, WINPLAT_ROOT=os.path.join(work, "machine-ssh-" + role))
    log_path = os.path.join(keys, "server.log")
    log = open(log_path, "ab")
    clients = []

    def start_server():
        since = os.path.getsize(log_path)
        process = started([server, "--host-key", keys + "/host_rsa", "--authorized-keys", keys + "/authorized"],
                          env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        return process, listening_port(log_path, since)

    def start_client(port):
        with open(data, "rb") as source:
            process = started([client, "--port", str(port), "--user", "test", "--key", keys + "/user_rsa",
                               "--host-key-file", keys + "/host_rsa.pub", "cat"], env=env, stdin=source,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clients.append(process)
        return process

    def client_through_server():
        process, port = start_server()
        start_client(port)
        return process

    lasting, port = start_server()
    try:
        begun = time.monotonic()
        if start_client(port).wait() != 0:
            raise OSError("the demo client's whole run failed")
        length = time.monotonic() - begun
        for run in range(1, args.count + 1):
            start = (lambda: start_client(port)) if role == "client" else client_through_server
            interrupt(tally, run, start, rng.uniform(0, length), args.bound, rng)
            for process in clients:
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            clients.clear()
    finally:
        os.killpg(lasting.pid, signal.SIGKILL)
        lasting.wait()
    return tally


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("count", nargs="?", type=int, default=10)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    parser.add_argument("--programs", default=",".join(PROGRAMS))
    parser.add_argument("--bound", type=float, default=3.0)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    rng = random.Random(seed)
    programs = args.programs.split(",")
    for name in programs:
        if name not in PROGRAMS:
            sys.exit("interrupt_check: no program %s (%s)" % (name, ", ".join(PROGRAMS)))
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="interrupt-check-")
    checks = {
        "generator": lambda: check_generator(args, work, build, rng),
        "cfgshell": lambda: check_cfgshell(args, work, build, rng),
        "halvern": lambda: check_installer(args, work, build, rng, "installer/main/HalvernInstaller",
                                           "Quarvel Halvern"),
        "trevalane": lambda: check_installer(args, work, build, rng, "installer/client/main/TrevalaneInstaller",
                                             "Quarvel Trevalane"),
        "server": lambda: check_ssh(args, work, build, rng, "server"),
        "client": lambda: check_ssh(args, work, build, rng, "client"),
        "terminal": lambda: check_terminal(args, work, build, rng),
    }
    print("interrupt_check: %d runs of each of %s, bound %.1f s, seed %d" % (args.count, ", ".join(programs),
                                                                           args.bound, seed), flush=True)
    failed = False
    try:
        for name in programs:
            tally = checks[name]()
            print(tally.line(name), flush=True)
            for run, sig, delay in tally.hung:
                print("  run %d did not end: %s after %.3f s" % (run, sig, delay))
            for text in tally.mixed:
                print("  mixed set after " + text)
            failed = failed or bool(tally.hung) or bool(tally.mixed)
    except (OSError, subprocess.CalledProcessError) as error:
        print("interrupt_check: %s" % error, file=sys.stderr)
        return 2
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
