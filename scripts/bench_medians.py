"""Timed runs of one program, each on a fresh copy of a prepared machine file, the
copies taken in turn; for make bench-hive and make bench-fsdb."""
import resource
import shutil
import statistics
import subprocess
import time


def timed(source, target, program, cwd):
    """CPU and wall seconds of one run of `program` in `cwd` with `source` copied to `target`."""
    shutil.copyfile(source, target)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([program], check=True, cwd=cwd, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), wall


def alternating_medians(files, target, program, cwd, runs):
    """{key: (CPU median, wall median)} of `runs` runs on each of `files` ({key: path}), alternating."""
    samples = {key: [] for key in files}
    for _ in range(runs):
        for key, path in files.items():
            samples[key].append(timed(path, target, program, cwd))
    return {key: (statistics.median(s[0] for s in runs_of), statistics.median(s[1] for s in runs_of))
            for key, runs_of in samples.items()}
