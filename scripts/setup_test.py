#!/usr/bin/python3
"""Tests of setup.sh: runs started at once, or while apt is busy, wait and succeed.

Stand-ins for dpkg-query, apt-get and sudo come first on PATH. The apt-get stand-in
takes its locks as apt does (fcntl, the package lists for `update`, the archives and
dpkg's front-end lock for `install`, the last with DPkg::Lock::Timeout) and fails
with apt's message and exit code 100 when one is held; `install` marks the packages
installed, which dpkg-query then reports.
"""
import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'setup.sh')

APT_GET = r'''#!/usr/bin/python3
import fcntl, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
state = os.path.dirname(here)
args = sys.argv[1:]
timeout = 0
for i, a in enumerate(args):
  if a == '-o' and args[i + 1].startswith('DPkg::Lock::Timeout='):
    timeout = int(args[i + 1].split('=', 1)[1])
command = next(a for a in args if a in ('update', 'install'))
def take(name, wait):
  f = open(os.path.join(state, name), 'a')
  end = time.time() + wait
  while True:
    try:
      fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
      return f
    except OSError:
      if time.time() >= end:
        print('E: Could not get lock %s. It is held by another process' % f.name, file=sys.stderr)
        sys.exit(100)
      time.sleep(0.1)
held = [take('lists.lock', 0)] if command == 'update' else [take('archives.lock', 0), take('frontend.lock', timeout)]
with open(os.path.join(state, 'calls'), 'a') as log:
  log.write('%.3f %s\n' % (time.time(), command))
time.sleep(0.5)
if command == 'install':
  open(os.path.join(state, 'installed'), 'w').close()
'''

DPKG_QUERY = '''#!/bin/sh
[ -e "$STANDIN_STATE/installed" ] || exit 1
for p in "$@"; do
  case $p in -*) ;; *) echo "$p install ok installed" ;; esac
done
'''

SUDO = '#!/bin/sh\nexec "$@"\n'


class Machine:
  """A scratch apt: its locks, the stand-ins and what they were asked."""

  def __init__(self, folder):
    self.folder = folder
    self.bin = os.path.join(folder, 'bin')
    os.mkdir(self.bin)
    for name, text in (('apt-get', APT_GET), ('dpkg-query', DPKG_QUERY), ('sudo', SUDO)):
      path = os.path.join(self.bin, name)
      with open(path, 'w') as f:
        f.write(text)
      os.chmod(path, 0o755)
    self.locks = {name: os.path.join(folder, name + '.lock') for name in ('lists', 'archives', 'frontend')}
    for path in self.locks.values():
      open(path, 'w').close()
    self.setup_lock = os.path.join(folder, 'setup.lock')

  def start(self):
    env = dict(os.environ, PATH=self.bin + ':' + os.environ['PATH'], QUARVEL_SETUP_LOCK=self.setup_lock,
               QUARVEL_APT_LOCKS='\n'.join(self.locks[n] for n in ('lists', 'archives', 'frontend')),
               QUARVEL_SETUP_WAIT='60', STANDIN_STATE=self.folder)
    return subprocess.Popen(['bash', SETUP], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

  def calls(self):
    path = os.path.join(self.folder, 'calls')
    if not os.path.exists(path):
      return []
    with open(path) as f:
      return [(float(t), c) for t, c in (line.split() for line in f)]


def hold(path, kind):
  """A lock on `path` held by this process until the file is closed: an fcntl lock as
  apt takes them, or an flock as setup.sh takes its own."""
  f = open(path, 'a')
  if kind == 'fcntl':
    fcntl.lockf(f, fcntl.LOCK_EX)
  else:
    fcntl.flock(f, fcntl.LOCK_EX)
  return f


class SetupWaits(unittest.TestCase):

  def setUp(self):
    self.scratch = tempfile.TemporaryDirectory()
    self.m = Machine(self.scratch.name)

  def tearDown(self):
    self.scratch.cleanup()

  def run_setup(self):
    p = self.m.start()
    out, _ = p.communicate(timeout=300)
    return p.returncode, out

  def run_while_held(self, lock, expected):
    """Runs setup.sh while `lock` is held, lets it go once setup says `expected` (or
    ends); the exit status, the output and when the lock was let go."""
    p = self.m.start()
    # A run that never says it waits has the lock let go after a while, not hang.
    watchdog = threading.Timer(60, lock.close)
    watchdog.start()
    out = ''
    for line in p.stdout:
      out += line
      if line.startswith(expected):
        break
    released = time.time()
    watchdog.cancel()
    lock.close()
    rest, _ = p.communicate(timeout=300)
    return p.returncode, out + rest, released

  def test_waits_for_each_of_apts_locks(self):
    for name in ('lists', 'archives', 'frontend'):
      with self.subTest(lock=name):
        for f in ('calls', 'installed'):
          if os.path.exists(os.path.join(self.m.folder, f)):
            os.remove(os.path.join(self.m.folder, f))
        expected = 'setup: waiting for apt: %s, held by process %d' % (self.m.locks[name], os.getpid())
        status, out, released = self.run_while_held(hold(self.m.locks[name], 'fcntl'), expected)
        self.assertEqual(status, 0, out)
        self.assertIn(expected, out)
        calls = self.m.calls()
        self.assertEqual([c for _, c in calls], ['update', 'install'], out)
        self.assertGreaterEqual(calls[0][0], released, out)

  def test_waits_for_another_setup_run(self):
    expected = 'setup: waiting for another setup run'
    status, out, released = self.run_while_held(hold(self.m.setup_lock, 'flock'), expected)
    self.assertEqual(status, 0, out)
    self.assertIn(expected, out)
    calls = self.m.calls()
    self.assertEqual([c for _, c in calls], ['update', 'install'], out)
    self.assertGreaterEqual(calls[0][0], released, out)

  def test_two_runs_at_once_install_once(self):
    runs = [self.m.start() for _ in range(2)]
    results = [p.communicate(timeout=300) + (p.returncode,) for p in runs]
    for out, _, status in results:
      self.assertEqual(status, 0, out)
    self.assertEqual([c for _, c in self.m.calls()], ['update', 'install'], [r[0] for r in results])

  def test_nothing_missing_runs_no_apt(self):
    open(os.path.join(self.m.folder, 'installed'), 'w').close()
    held = hold(self.m.setup_lock, 'flock')  # not even waited for
    status, out = self.run_setup()
    held.close()
    self.assertEqual((status, out), (0, ''))
    self.assertEqual(self.m.calls(), [])


if __name__ == '__main__':
  unittest.main()
