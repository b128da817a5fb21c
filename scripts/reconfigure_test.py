#!/usr/bin/python3
"""A configure that changes nothing writes nothing a build reads.

`make run-halvern`, `make run-trevalane` and `make build-test` configure at every run;
a file the configure wrote anew (a payload file, a generated source) would re-pack and
relink the installers each time. Each configuration of the make targets is made in a
fresh folder, then configured again: only CMake's own files may be written the second
time. The files the configure generates (sources, lists) are written only when their text
changed, so two `make run` at once in one checkout find nothing stale in each other's tree.
"""
import os
import subprocess
import tempfile
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The configurations the make targets use: the programs' (make run-*) and the tests'
# (make build-test, make test).
CONFIGURATIONS = {
    'run': ['-DCMAKE_BUILD_TYPE=RelWithDebInfo', '-DBUILD_TESTING=OFF'],
    'test': ['-DCMAKE_BUILD_TYPE=Debug', '-DQUARVEL_SANITIZE=ON'],
}

CMAKES_OWN = {'Makefile', 'CMakeCache.txt', 'cmake_install.cmake', 'CTestTestfile.cmake'}


def build_inputs(folder):
  """Path -> modification time of every file a build may read."""
  times = {}
  for where, folders, files in os.walk(folder):
    folders[:] = [f for f in folders if f != 'CMakeFiles']
    for name in files:
      if name in CMAKES_OWN:
        continue
      path = os.path.join(where, name)
      times[os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
  return times


def configure(folder, options):
  # CMake reads the compiler's link line, which names the compiler's temporary files, as
  # words split by blanks and quotes: a temporary folder with an apostrophe in its name
  # (this build tree's, in such a checkout) stops its compiler check. The compiler's
  # temporaries then go to the system's folder, as in a build the user starts.
  env = dict(os.environ)
  if "'" in env.get('TMPDIR', ''):
    del env['TMPDIR']
  subprocess.run(['cmake', '-S', SOURCE, '-B', folder] + options, check=True, stdout=subprocess.DEVNULL, env=env)


class Reconfigure(unittest.TestCase):

  def test_a_second_configure_writes_no_build_input(self):
    for name, options in CONFIGURATIONS.items():
      with self.subTest(name), tempfile.TemporaryDirectory() as folder:
        configure(folder, options)
        before = build_inputs(folder)
        self.assertIn(os.path.join('installer', 'main', 'payload', 'HalvernCfgManip.dll'), before)
        time.sleep(1.1)  # a rewrite shows on file systems of whole seconds too
        configure(folder, options)
        after = build_inputs(folder)
        written = sorted(path for path, mtime in after.items() if before.get(path) != mtime)
        self.assertEqual(written, [])


if __name__ == '__main__':
  unittest.main()
