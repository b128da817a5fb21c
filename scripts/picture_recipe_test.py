#!/usr/bin/python3
"""The README's recipe for pictures of windows, run word for word on a machine folder
that does not exist yet: both installers' runs end 0 and leave their pictures.

The recipe's `make run-halvern` and `make run-trevalane` run the Makefile's targets
on the programs of QUARVEL_BUILD (a build with the tests) instead of building build/:
`make` is the Makefile's own, with the setup and the installers' builds taken as done.
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_recipe import recipe  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get('QUARVEL_BUILD', os.path.join(SOURCE, 'build-test'))


class PictureRecipe(unittest.TestCase):

  def test_the_recipe_on_a_new_machine_folder(self):
    steps = recipe('Pictures of windows')
    self.assertIn('make run-halvern ARGS=', steps)
    self.assertIn('make run-trevalane ARGS=', steps)
    with tempfile.TemporaryDirectory() as scratch:
      root = os.path.join(scratch, 'machines', 'new')
      make = ('make() { command make --no-print-directory -o setup -o build-halvern -o build-trevalane '
              'BUILD="$QUARVEL_BUILD" "$@"; }\n')
      # BUILD as a variable of make's command line, where "$$" stands for "$".
      environment = dict(os.environ, WINPLAT_ROOT=root, QUARVEL_BUILD=BUILD.replace('$', '$$'))
      for name in ('MAKEFLAGS', 'MFLAGS', 'MAKELEVEL'):  # what a `make test` around us passed
        environment.pop(name, None)
      run = subprocess.run(['bash', '-e', '-c', make + steps], cwd=SOURCE, env=environment,
                           capture_output=True, text=True, timeout=600)
      self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])
      self.assertEqual(run.stdout.count('== exit code 0\n'), 2, run.stdout[-3000:])
      for picture in ('halvern.png', 'halvern-accepted.png', 'trevalane.png'):
        self.assertTrue(os.path.isfile(os.path.join(root, picture)), picture)
      self.assertTrue(os.path.isfile(os.path.join(root, 'machine.ini')))


if __name__ == '__main__':
  unittest.main()
