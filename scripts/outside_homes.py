"""The folder of the build where the outside programs a test starts keep what they
keep; the test programs' main (platform/testing/main.cpp) takes it from here too:
<build>/outside/<name>/home/ is their HOME, PuTTY's folder (PUTTYDIR) and their XDG
folders; the programs that take the home from the account's password entry (ssh, sshd,
ssh-keygen, puttygen, plink ...) run through wrappers in <build>/outside/<name>/bin/,
first on PATH, under nss_wrapper with a password file that gives the account that home.
Only those programs are preloaded, never one of ours: a preload ahead of the
AddressSanitizer runtime stops a sanitized program at its start.
"""
import os
import pwd
import sys

# The programs run through a wrapper, those of them that are installed.
WRAPPED = ('ssh', 'scp', 'sftp', 'ssh-keygen', 'ssh-keyscan', 'ssh-add', 'sshd', 'puttygen', 'plink', 'pscp',
           'psftp')
# The second line of every wrapper; a program holding it is a wrapper, never the real one.
MARK = '# An outside program with its home in the build.\n'


def quote(text):
  return "'" + text.replace("'", "'\\''") + "'"


def nss_wrapper_library():
  """libnss_wrapper.so beside the C library this process runs with; '' when missing."""
  folders = []
  with open('/proc/self/maps', encoding='utf-8', errors='replace') as maps:
    for line in maps:
      path = line.split(None, 5)[-1].strip()
      if os.path.basename(path).startswith('libc.so'):
        folders.append(os.path.dirname(path))
        break
  for folder in folders + ['/usr/lib64', '/usr/lib', '/lib64', '/lib']:
    candidate = os.path.join(folder, 'libnss_wrapper.so')
    if os.path.isfile(candidate):
      return candidate
  return ''


def write_if_changed(path, text, mode=0o644):
  """Writes through a temporary renamed over the file, only when text or mode differ,
  so that programs starting at once never see it half written."""
  try:
    with open(path, encoding='utf-8') as f:
      if f.read() == text and (os.stat(path).st_mode & 0o777) == mode:
        return
  except OSError:
    pass
  temporary = '%s.%d.tmp' % (path, os.getpid())
  with open(temporary, 'w', encoding='utf-8') as f:
    f.write(text)
  os.chmod(temporary, mode)
  os.rename(temporary, path)


def write_nss_files(folder, home):
  """passwd and group for nss_wrapper in the folder: the host's, with the home of this
  process's account replaced by `home`; their paths."""
  if ':' in home or '\n' in home:
    raise ValueError('a password file cannot name %r (a colon or a line end)' % home)
  uid, gid = os.getuid(), os.getgid()
  try:
    with open('/etc/passwd', encoding='utf-8', errors='surrogateescape') as f:
      lines = f.read().splitlines()
  except OSError:
    lines = []
  passwd, found = [], False
  for line in lines:
    if not line:
      continue
    fields = line.split(':')
    if len(fields) == 7 and fields[2] == str(uid):
      fields[5] = home
      found = True
    passwd.append(':'.join(fields))
  if not found:
    try:
      entry = pwd.getpwuid(uid)
      passwd.append(':'.join([entry.pw_name, 'x', str(uid), str(entry.pw_gid), entry.pw_gecos, home,
                              entry.pw_shell or '/bin/sh']))
    except KeyError:
      passwd.append('user%d:x:%d:%d::%s:/bin/sh' % (uid, uid, gid, home))
  try:
    with open('/etc/group', encoding='utf-8', errors='surrogateescape') as f:
      group = [line for line in f.read().splitlines() if line]
  except OSError:
    group = []
  if not any(len(line.split(':')) == 4 and line.split(':')[2] == str(gid) for line in group):
    group.append('group%d:x:%d:' % (gid, gid))
  passwd_path = os.path.join(folder, 'passwd')
  group_path = os.path.join(folder, 'group')
  write_if_changed(passwd_path, '\n'.join(passwd) + '\n')
  write_if_changed(group_path, '\n'.join(group) + '\n')
  return passwd_path, group_path


def real_program(name, wrappers, path):
  """The program `name` of PATH (then the sbin folders), not a wrapper; '' when none."""
  for folder in path.split(os.pathsep) + ['/usr/local/sbin', '/usr/sbin', '/sbin']:
    if not folder or os.path.abspath(folder) == wrappers:
      continue
    candidate = os.path.join(folder, name)
    if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
      try:
        with open(candidate, 'rb') as f:
          if MARK.encode() in f.read(256):
            continue
      except OSError:
        continue
      return candidate
  return ''


def environment(build, name, base=None):
  """`base` (the process's environment) with the outside programs' folders of the build
  for the test `name`, made when missing."""
  base = dict(os.environ if base is None else base)
  folder = os.path.join(os.path.abspath(build), 'outside', name)
  home = os.path.join(folder, 'home')
  wrappers = os.path.join(folder, 'bin')
  if os.pathsep in wrappers:
    raise ValueError('PATH cannot name %r (a colon)' % wrappers)
  os.makedirs(home, 0o700, exist_ok=True)
  os.makedirs(wrappers, 0o755, exist_ok=True)
  passwd, group = write_nss_files(folder, home)
  library = nss_wrapper_library()
  path = base.get('PATH', os.defpath)
  for program in WRAPPED:
    real = real_program(program, wrappers, path)
    if not real:
      continue
    if library:
      body = ('export NSS_WRAPPER_PASSWD=%s NSS_WRAPPER_GROUP=%s\nexport LD_PRELOAD=%s"${LD_PRELOAD:+ $LD_PRELOAD}"\n'
              'exec %s "$@"\n' % (quote(passwd), quote(group), quote(library), quote(real)))
    else:
      body = 'echo %s >&2\nexit 127\n' % quote(
          program + ': libnss_wrapper.so is missing (bash scripts/setup.sh installs it)')
    write_if_changed(os.path.join(wrappers, program), '#!/bin/sh\n' + MARK + body, 0o755)
  base.update(HOME=home, PUTTYDIR=os.path.join(home, '.putty'), XDG_CONFIG_HOME=os.path.join(home, '.config'),
              XDG_CACHE_HOME=os.path.join(home, '.cache'), XDG_DATA_HOME=os.path.join(home, '.local', 'share'),
              XDG_STATE_HOME=os.path.join(home, '.local', 'state'), PYTHONDONTWRITEBYTECODE='1')
  if path.split(os.pathsep)[0] != wrappers:
    base['PATH'] = wrappers + os.pathsep + path
  return base


def main():
  """For the test programs' main: `outside_homes.py BUILD NAME` makes the folders and
  prints the variables that differ from this process's, each NAME=VALUE and a NUL."""
  build, name = sys.argv[1], sys.argv[2]
  changed = environment(build, name)
  sys.stdout.write(''.join('%s=%s\0' % (key, value) for key, value in changed.items()
                           if os.environ.get(key) != value))


if __name__ == '__main__':
  main()
