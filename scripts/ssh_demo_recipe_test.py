#!/usr/bin/python3
"""The README's recipe that reaches the demo server with OpenSSH's ssh, run word for
word: from a folder whose build-test/ is the build of QUARVEL_BUILD, with the recipe's
new folder under the test's own temporary folder. ssh prints the server's "hello", and
the server ends after its one connection.
"""
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_homes  # noqa: E402
from readme_recipe import recipe  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get('QUARVEL_BUILD', os.path.join(SOURCE, 'build-test'))


class SshDemoRecipe(unittest.TestCase):

  def test_the_recipe_as_written(self):
    steps = recipe("The SSH demo server and OpenSSH's ssh")
    self.assertIn('quassh-demo-server', steps)
    self.assertIn('ssh -F /dev/null', steps)
    with tempfile.TemporaryDirectory() as scratch:
      checkout = os.path.join(scratch, 'checkout')
      os.mkdir(checkout)
      os.symlink(BUILD, os.path.join(checkout, 'build-test'))
      # ssh and ssh-keygen keep what they keep in the build, the account's home too.
      environment = dict(outside_homes.environment(BUILD, 'ssh_demo_recipe'), TMPDIR=scratch)
      # Its own process group: a server the recipe left behind is ended with it.
      run = subprocess.Popen(['bash', '-e', '-c', steps], cwd=checkout, env=environment, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, start_new_session=True)
      try:
        out, err = run.communicate(timeout=300)
      finally:
        try:
          os.killpg(run.pid, signal.SIGKILL)
        except ProcessLookupError:
          pass
        run.wait()
      self.assertEqual(run.returncode, 0, out[-3000:] + err[-3000:])
      self.assertEqual(out, 'hello\n', err[-3000:])


if __name__ == '__main__':
  unittest.main()
