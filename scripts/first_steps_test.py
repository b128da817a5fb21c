#!/usr/bin/python3
"""README's first steps in the order a new user may take them, on a fresh home folder
without WINPLAT_ROOT: `make run`, `make run-halvern`, `make run`, `make run-trevalane`,
`make run`, the pictures' recipe, `make run`. Each ends 0, and each `make run` leaves
its eight files, whose public keys ssh-keygen reads. The installers' runs leave the machine's host drive to `make run`.

A machine whose host drive is off (as an earlier `make run-halvern` left the default
one) fails `make run` with one line that names the working folder and the line of
machine.ini that turns the drive off.

The Makefile and scripts/ run in a scratch copy of the checkout's top folder, on the
programs of QUARVEL_BUILD (a build with the tests), with the setup and the builds taken
as done: nothing is written in the checkout.
"""
import os
import re
import shutil
import subprocess
import tempfile
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_recipe import recipe  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get('QUARVEL_BUILD', os.path.join(SOURCE, 'build-test'))



KEYS = [prefix + name for prefix in ('A_', 'B_')
        for name in ('HalvernKeypair', 'TrevalaneKeypair', 'HcfgHexPublicKey', 'SSH2PublicKey')]


class FirstSteps(unittest.TestCase):

  def setUp(self):
    self.scratch = tempfile.mkdtemp()
    self.addCleanup(shutil.rmtree, self.scratch)
    self.checkout = os.path.join(self.scratch, 'checkout')
    os.mkdir(self.checkout)
    shutil.copy(os.path.join(SOURCE, 'Makefile'), self.checkout)
    shutil.copytree(os.path.join(SOURCE, 'scripts'), os.path.join(self.checkout, 'scripts'))
    self.home = os.path.join(self.scratch, 'home')
    os.mkdir(self.home)
    self.environment = dict(os.environ, HOME=self.home)
    for name in ('WINPLAT_ROOT', 'XDG_STATE_HOME', 'WINPLAT_HOST_DRIVE', 'MAKEFLAGS', 'MFLAGS', 'MAKELEVEL'):
      self.environment.pop(name, None)
    self.machine = os.path.join(self.home, '.local', 'state', 'winplat', 'default')

  def make(self, target):
    # BUILD as a variable of make's command line, where "$$" stands for "$".
    command = ['make', '--no-print-directory', '-o', 'setup', '-o', 'build', '-o', 'build-halvern',
               '-o', 'build-trevalane', 'BUILD=' + BUILD.replace('$', '$$'), target]
    return subprocess.run(command, cwd=self.checkout, env=self.environment, capture_output=True, text=True,
                          timeout=600)

  def check_keys(self, step):
    out = os.path.join(self.checkout, 'out')
    self.assertEqual(sorted(os.listdir(out)), sorted(KEYS), step)
    for pair in ('A', 'B'):
      read = subprocess.run(['ssh-keygen', '-i', '-f', os.path.join(out, pair + '_SSH2PublicKey')],
                            capture_output=True, text=True, timeout=60)
      self.assertEqual(read.returncode, 0, step + ': ' + read.stderr)
      self.assertTrue(read.stdout.startswith('ssh-dss '), step + ': ' + read.stdout)

  def test_the_commands_in_any_order(self):
    for step, target in enumerate(['run', 'run-halvern', 'run', 'run-trevalane', 'run'], 1):
      run = self.make(target)
      name = 'step %d, make %s' % (step, target)
      self.assertEqual(run.returncode, 0, name + ':\n' + run.stdout[-3000:] + run.stderr[-3000:])
      self.assertNotIn('lies on no drive', run.stderr, name)
      if target == 'run':
        self.check_keys(name)
      else:
        self.assertIn('== exit code 0\n', run.stdout, name)
    # The pictures' recipe on the same machine, then make run once more.
    make = ('make() { command make --no-print-directory -o setup -o build-halvern -o build-trevalane '
            'BUILD="$QUARVEL_BUILD" "$@"; }\n')
    environment = dict(self.environment, QUARVEL_BUILD=BUILD.replace('$', '$$'))
    run = subprocess.run(['bash', '-e', '-c', make + recipe('Pictures of windows')], cwd=self.checkout, env=environment,
                         capture_output=True, text=True, timeout=600)
    self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])
    self.assertTrue(os.path.isfile(os.path.join(self.machine, 'trevalane.png')))
    run = self.make('run')
    self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])
    self.check_keys('make run after the pictures')
    # Four runs: the first three sets moved aside, whole.
    asides = [entry for entry in os.listdir(self.checkout) if entry.startswith('out-')]
    self.assertEqual(len(asides), 3, asides)
    for aside in asides:
      self.assertEqual(sorted(os.listdir(os.path.join(self.checkout, aside))), sorted(KEYS), aside)
    with open(os.path.join(self.machine, 'machine.ini'), encoding='utf-8') as profile:
      self.assertNotIn('host=none', profile.read())

  def test_a_machine_whose_host_drive_is_off_says_so_once(self):
    self.assertEqual(self.make('run').returncode, 0)
    profile = os.path.join(self.machine, 'machine.ini')
    with open(profile, encoding='utf-8') as file:
      text = file.read()
    # What an earlier make run-halvern left: host=none first under [drives].
    text = text.replace('[drives]\n', '[drives]\nhost=none\n', 1)
    with open(profile, 'w', encoding='utf-8') as file:
      file.write(text)
    number = text.split('\n').index('host=none') + 1
    run = self.make('run')
    self.assertNotEqual(run.returncode, 0, run.stdout)
    notices = [line for line in run.stderr.split('\n') if 'lies on no drive' in line]
    self.assertEqual(len(notices), 1, run.stderr)
    out = os.path.realpath(os.path.join(self.checkout, 'out'))
    self.assertIn('the working folder ' + out + ' lies on no drive of this machine', notices[0])
    self.assertIn('line %d of %s ("host=none" under [drives])' % (number, profile), notices[0])
    self.assertIn('host=Z there', notices[0])
    # The generator's own line stays as it was.
    self.assertRegex(run.stdout + run.stderr, re.compile('^ERROR: Error saving keypair to file', re.M))
    # The earlier keys are kept aside.
    asides = [entry for entry in os.listdir(self.checkout) if entry.startswith('out-')]
    self.assertEqual(len(asides), 1, asides)
    self.assertEqual(sorted(os.listdir(os.path.join(self.checkout, asides[0]))), sorted(KEYS))


if __name__ == '__main__':
  unittest.main()
