#!/usr/bin/python3
"""The folders the Makefile deletes and builds into.

`make clean` removes what the builds made and nothing a user made: the keys of
`make run` (out/ and the out-DATE/ folders it moved earlier keys into) stay. The
build folders are build/ and build-test/, or the ones named on make's command line
(BUILD=, TBUILD=); a BUILD or TBUILD of the environment names no folder. The Makefile
runs in a scratch copy of the checkout's top folder, so the checkout's own builds
are left alone.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KEYS = [prefix + name for prefix in ('A_', 'B_')
        for name in ('HalvernKeypair', 'TrevalaneKeypair', 'HcfgHexPublicKey', 'SSH2PublicKey')]


def tree(folder):
  """Every file below a folder: its path, bytes and mode."""
  found = {}
  for where, _, files in os.walk(folder):
    for name in files:
      path = os.path.join(where, name)
      with open(path, 'rb') as handle:
        found[os.path.relpath(path, folder)] = (handle.read(), os.stat(path).st_mode)
  return found


def shell_word(text):
  """How the Makefile hands a path to the shell: one quoted word."""
  return "'" + text.replace("'", "'\\''") + "'"


def fill(folder, names):
  os.makedirs(folder, exist_ok=True)
  for name in names:
    path = os.path.join(folder, name)
    with open(path, 'w') as handle:
      handle.write('bytes of ' + name + '\n')
    os.chmod(path, 0o600 if name.endswith('Keypair') else 0o644)


class MakefileFolders(unittest.TestCase):

  def setUp(self):
    self.scratch = tempfile.mkdtemp()
    self.addCleanup(shutil.rmtree, self.scratch)
    self.checkout = os.path.join(self.scratch, 'checkout')
    os.mkdir(self.checkout)
    shutil.copy(os.path.join(SOURCE, 'Makefile'), self.checkout)
    for build in ('build', 'build-test', 'build-bench', 'build-fuzz'):
      fill(os.path.join(self.checkout, build), ['CMakeCache.txt'])
    fill(os.path.join(self.checkout, 'out'), KEYS)
    fill(os.path.join(self.checkout, 'out-2026-01-02-030405'), KEYS)
    fill(self.checkout, ['notes.txt'])

  def make(self, *arguments, environment=None):
    """make in the scratch checkout: its status and what it printed."""
    env = dict(os.environ, **(environment or {}))
    for name in ('MAKEFLAGS', 'MFLAGS', 'MAKELEVEL'):  # what a `make test` around us passed
      env.pop(name, None)
    run = subprocess.run(['make', '--no-print-directory'] + list(arguments), cwd=self.checkout,
                         env=env, capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr

  def remaining(self):
    return sorted(os.listdir(self.checkout))

  def test_clean_keeps_the_keys_and_the_users_files(self):
    kept = {name: tree(os.path.join(self.checkout, name)) for name in ('out', 'out-2026-01-02-030405')}
    status, printed = self.make('clean')
    self.assertEqual(status, 0, printed)
    self.assertEqual(self.remaining(), ['Makefile', 'notes.txt', 'out', 'out-2026-01-02-030405'])
    for name, files in kept.items():
      self.assertEqual(tree(os.path.join(self.checkout, name)), files, name)

  def test_the_environment_names_no_build_folder(self):
    elsewhere = {name: os.path.join(self.scratch, name) for name in ('BUILD', 'TBUILD')}
    for folder in elsewhere.values():
      fill(folder, ['CMakeCache.txt', 'mine.txt'])
    status, printed = self.make('clean', environment=elsewhere)
    self.assertEqual(status, 0, printed)
    for name, folder in elsewhere.items():
      self.assertEqual(sorted(os.listdir(folder)), ['CMakeCache.txt', 'mine.txt'], name)
    self.assertEqual(self.remaining(), ['Makefile', 'notes.txt', 'out', 'out-2026-01-02-030405'])
    # What the builds and the tests would run (make -n runs nothing) names the
    # checkout's folders.
    status, printed = self.make('-n', 'run', 'test', environment=elsewhere)
    self.assertEqual(status, 0, printed)
    self.assertIn("-B 'build' ", printed)
    self.assertIn("-B 'build-test' ", printed)
    self.assertNotIn(self.scratch, printed)

  def test_the_command_line_names_other_build_folders(self):
    mine = {name: os.path.join(self.scratch, 'my ' + name) for name in ('BUILD', 'TBUILD')}
    for folder in mine.values():
      fill(folder, ['CMakeCache.txt'])
    # make's command line reads "$" as a variable's start: "$$" stands for one.
    assignments = ['%s=%s' % (name, folder.replace('$', '$$')) for name, folder in mine.items()]
    status, printed = self.make('-n', 'run', 'test', *assignments)
    self.assertEqual(status, 0, printed)
    self.assertIn("-B %s " % shell_word(mine['BUILD']), printed)
    self.assertIn("-B %s " % shell_word(mine['TBUILD']), printed)
    self.assertNotIn("-B 'build'", printed)
    status, printed = self.make('clean', *assignments)
    self.assertEqual(status, 0, printed)
    for folder in mine.values():
      self.assertFalse(os.path.exists(folder), folder)
    self.assertEqual(self.remaining(),
                     ['Makefile', 'build', 'build-test', 'notes.txt', 'out', 'out-2026-01-02-030405'])


if __name__ == '__main__':
  unittest.main()
