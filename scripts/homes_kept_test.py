#!/usr/bin/python3
"""The tests keep nothing in the home of whoever runs them. The cases that start ssh,
sshd, ssh-keygen, puttygen, plink, paramiko, asyncssh and php, and the ssh recipe's
test, run with HOME a fresh folder and, through nss_wrapper, the account's home another
(what ssh and PuTTY read from the password file); both folders are then as they were,
byte for byte: names, types, modes, contents.
"""
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_homes  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get('QUARVEL_BUILD', os.path.join(SOURCE, 'build-test'))
SECONDS = 300

# The test programs and their cases that start the outside programs; as another user
# than root, those that need sshd skip.
PROGRAMS = [
    ('SSH2/quassh/demo/quassh_demo_tests', [
        'OtherPeers.PlinkFromASavedSession',
        'OtherPeers.SeclibTwofish',
        'PythonPeers.AsyncsshCloses',
        'PythonPeers.ParamikoServerWithZlib',
        'Forwarding.SshStdioThroughTheDemoServer',
    ]),
    ('SSH2/quassh/demo/peers/quassh_demo_peers_tests', [
        'OpenSsh.CommandStatuses',
        'OpenSsh.DemoClientAgainstSshd',
    ]),
]

# What a user's home might hold: files, and folders (None).
SEED = {
    '.profile': (0o644, b'# the shell\n'),
    '.config/tool/settings': (0o600, b'colour=blue\n'),
    '.putty/sessions': (0o700, None),
}
# What HOME and the account's home hold in each round: PuTTY's tools take the account's
# .putty, when there is one, over a HOME without one, else HOME's.
ROUNDS = [
    ("a .putty in the account's home", ['.profile', '.config/tool/settings'], list(SEED)),
    ('no .putty', ['.profile', '.config/tool/settings'], ['.profile']),
]


def snapshot(root):
  """Every entry under root (root itself as '.'): type, mode and content (a link's target)."""
  entries = {'.': (stat.S_IFMT(os.lstat(root).st_mode), stat.S_IMODE(os.lstat(root).st_mode), None)}
  for folder, folders, files in os.walk(root):
    for name in folders + files:
      path = os.path.join(folder, name)
      info = os.lstat(path)
      content = None
      if stat.S_ISLNK(info.st_mode):
        content = os.readlink(path)
      elif stat.S_ISREG(info.st_mode):
        with open(path, 'rb') as f:
          content = f.read()
      entries[os.path.relpath(path, root)] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), content)
  return entries


def differences(before, after):
  lines = []
  for name in sorted(set(before) | set(after)):
    if name not in before:
      lines.append('added: ' + name + ' ' + oct(after[name][1]))
    elif name not in after:
      lines.append('removed: ' + name)
    elif before[name] != after[name]:
      lines.append('changed: ' + name)
  return lines


def seed(home, names):
  os.mkdir(home, 0o700)
  for name in names:
    mode, content = SEED[name]
    path = os.path.join(home, name)
    os.makedirs(os.path.dirname(path), 0o700, exist_ok=True)
    if content is None:
      os.mkdir(path)
    else:
      with open(path, 'wb') as f:
        f.write(content)
    os.chmod(path, mode)


def run_all(commands, environment):
  """Runs the commands side by side, each in its own process group; (status, output) each."""
  runs = []
  for command in commands:
    log = tempfile.TemporaryFile()
    runs.append((subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True), log))
  end = time.monotonic() + SECONDS
  results = []
  for process, log in runs:
    try:
      process.wait(timeout=max(1, end - time.monotonic()))
    except subprocess.TimeoutExpired:
      pass
    try:
      os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
      pass
    process.wait()
    log.seek(0)
    results.append((process.returncode, log.read().decode('utf-8', 'replace')))
    log.close()
  return results


class HomesKept(unittest.TestCase):

  def test_outside_programs_leave_both_homes_as_they_were(self):
    library = outside_homes.nss_wrapper_library()
    self.assertTrue(library, 'libnss_wrapper.so is missing (bash scripts/setup.sh installs libnss-wrapper)')
    commands = [[os.path.join(BUILD, program), '--gtest_filter=' + ':'.join(cases)] for program, cases in PROGRAMS]
    commands.append([sys.executable, os.path.join(SOURCE, 'scripts', 'ssh_demo_recipe_test.py')])
    for round_name, home_holds, account_holds in ROUNDS:
      with self.subTest(round_name), tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, 'home')
        account = os.path.join(scratch, 'account')
        seed(home, home_holds)
        seed(account, account_holds)
        for folder in ('tmp', 'nss'):
          os.mkdir(os.path.join(scratch, folder))
        passwd, group = outside_homes.write_nss_files(os.path.join(scratch, 'nss'), account)
        environment = {name: value for name, value in os.environ.items()
                       if name not in ('PUTTYDIR', 'PYTHONDONTWRITEBYTECODE') and not name.startswith('XDG_')}
        environment.update(HOME=home, NSS_WRAPPER_PASSWD=passwd, NSS_WRAPPER_GROUP=group, LD_PRELOAD=library,
                           TMPDIR=os.path.join(scratch, 'tmp'), QUARVEL_BINARY_DIR=BUILD, QUARVEL_BUILD=BUILD,
                           WINPLAT_ROOT=os.path.join(scratch, 'machine'),
                           # The test programs run under the preload: their runtime comes second.
                           ASAN_OPTIONS=':'.join(filter(None, [os.environ.get('ASAN_OPTIONS'),
                                                               'verify_asan_link_order=0'])))
        before = {home: snapshot(home), account: snapshot(account)}
        results = run_all(commands, environment)
        for (status, out), command in zip(results, commands):
          self.assertEqual(status, 0, ' '.join(command) + '\n' + out[-5000:])
        ends = ['[       OK ] '] + (['[  SKIPPED ] '] if os.geteuid() != 0 else [])
        for (_, out), (program, cases) in zip(results, PROGRAMS):
          for case in cases:
            self.assertTrue(any(end + case + ' (' in out for end in ends), program + ': ' + case + '\n' + out[-5000:])
        changes = [name + ': ' + line for folder, name in ((home, 'HOME'), (account, "the account's home"))
                   for line in differences(before[folder], snapshot(folder))]
        self.assertEqual(changes, [])


if __name__ == '__main__':
  unittest.main()
