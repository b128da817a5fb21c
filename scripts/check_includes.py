#!/usr/bin/python3
"""The build graph is the include graph.

Reads the target manifest CMake writes (quarvel_targets.txt in the build folder) and
checks the source tree against it:

- a library or program links exactly the project targets whose files it includes
  (`#include "FOLDER/..."`), no more and no fewer: what a dependency links does not
  count;
- a test program includes only its own folder's files and what it links, directly
  or through its libraries;
- every .cpp/.c of the tree (in a git checkout: every file git does not ignore) is
  compiled by exactly one target, or left out on purpose by an option
  (quarvel_unbuilt), and every header lies in some target's folder.

Shared include folders (platform/include), and files in them, belong to the target
named for them by quarvel_header_owner (a file's owner before its folder's). An
interface target owning one is an umbrella: the targets it links are its parts,
which share its headers and each other's and link each other in the umbrella's own
order (calls, not includes), so links among them are not checked. Linking the
umbrella stands for linking its parts, but only for a folder that includes the
umbrella's own headers; one that includes only some parts' headers links those.

Prints what each target compiles, then every difference; exits 1 on a difference.
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = ('.cpp', '.c', '.cc')
HEADER_EXT = ('.h', '.hpp')


class Manifest:
  def __init__(self, path):
    self.root = self.binary = ''
    self.targets = {}  # name -> dict(type, dir, tests, sources, links, homes)
    self.owners = {}  # absolute path -> target
    self.unbuilt = {}  # absolute path -> (name, reason)
    with open(path, encoding='utf-8') as f:
      for line in f:
        fields = line.rstrip('\n').split('\t')
        kind, rest = fields[0], fields[1:]
        if kind == 'root':
          self.root = rest[0]
        elif kind == 'binary':
          self.binary = rest[0]
        elif kind == 'target':
          name, ttype, folder, tests = rest
          self.targets[name] = dict(type=ttype, dir=folder, tests=tests == 'ON', sources=[], links=[], homes=[])
        elif kind == 'source':
          self.targets[rest[0]]['sources'].append(rest[1])
        elif kind == 'home':
          self.targets[rest[0]]['homes'].append(rest[1])
        elif kind == 'link':
          self.targets[rest[0]]['links'].append(rest[1])
        elif kind == 'owner':
          self.owners[rest[0]] = rest[1]
        elif kind == 'unbuilt':
          self.unbuilt[rest[2]] = (rest[0], rest[1])

  def in_tree(self, path):
    return path.startswith(self.root + '/') and not path.startswith(self.binary + '/')

  def rel(self, path):
    return os.path.relpath(path, self.root)


def link_names(item):
  """Project target names a link item can stand for."""
  m = re.fullmatch(r'\$<(?:TARGET_OBJECTS|LINK_ONLY):([^>]+)>', item)
  return [m.group(1)] if m else [item]


class Checker:
  def __init__(self, manifest):
    self.m = manifest
    self.errors = []
    t = manifest.targets
    self.links = {n: [x for item in d['links'] for x in link_names(item) if x in t] for n, d in t.items()}
    # Folders of each target: its homes and the folders of its sources.
    self.folder_owner = {}
    for name, d in t.items():
      folders = set(d['homes']) | {os.path.dirname(s) for s in d['sources'] if manifest.in_tree(s)}
      for folder in folders:
        self.folder_owner.setdefault(folder, set()).add(name)
    for path, (name, _) in manifest.unbuilt.items():
      self.folder_owner.setdefault(os.path.dirname(path), set()).add(name)
    # The project root, and the folder above each shared include folder.
    self.include_roots = [manifest.root] + sorted({os.path.dirname(p) for p in manifest.owners if os.path.isdir(p)})
    # An umbrella: an interface target that owns a shared include folder.
    umbrellas = {u for p, u in manifest.owners.items() if u in t and t[u]['type'] == 'INTERFACE_LIBRARY'}
    self.parts = {u: self.closure([u]) - {u} for u in umbrellas}

  def closure(self, names):
    seen, todo = set(), list(names)
    while todo:
      n = todo.pop()
      if n in seen:
        continue
      seen.add(n)
      todo.extend(self.links.get(n, []))
    return seen

  def resolve(self, including, name):
    local = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(local):
      return local
    for root in self.include_roots:
      path = os.path.normpath(os.path.join(root, name))
      if os.path.isfile(path):
        return path
    return None

  def owner(self, path):
    if path in self.m.owners:
      return self.m.owners[path]
    best = None
    for prefix, target in self.m.owners.items():
      if path.startswith(prefix + '/') and (best is None or len(prefix) > len(best[0])):
        best = (prefix, target)
    if best:
      return best[1]
    names = self.folder_owner.get(os.path.dirname(path), set())
    names = {n for n in names if not self.m.targets.get(n, {}).get('tests')} or names
    return sorted(names)[0] if len(names) == 1 else None

  def files_of(self, name):
    """The files a target is answerable for: its sources and the headers in its folders."""
    d = self.m.targets[name]
    files = [s for s in d['sources'] if self.m.in_tree(s)]
    folders = {os.path.dirname(s) for s in files} | set(d['homes'])
    for folder in sorted(folders):
      if self.folder_owner.get(folder, set()) - {name} and not d['tests']:
        # A folder two targets share (a program beside its library): only the sources.
        continue
      for entry in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        path = os.path.join(folder, entry)
        if entry.endswith(HEADER_EXT) and os.path.isfile(path) and path not in self.m.owners:
          files.append(path)
    return files

  def includes_of(self, name):
    """(resolved path, file:line, include text) for every project include of the target's files."""
    found = []
    for path in self.files_of(name):
      for number, line in enumerate(self.read_lines(path), 1):
        m = INCLUDE.match(line)
        if not m:
          continue
        resolved = self.resolve(path, m.group(1))
        where = '%s:%d' % (self.m.rel(path), number)
        if resolved is None:
          self.errors.append('%s: "%s" is no file of the tree' % (where, m.group(1)))
        else:
          found.append((resolved, where, m.group(1)))
    return found

  def read_lines(self, path):
    with open(path, encoding='utf-8', errors='replace') as f:
      return f.read().splitlines()

  def umbrella_of(self, name):
    return [u for u, parts in self.parts.items() if name in parts]

  def check_target(self, name):
    d = self.m.targets[name]
    if d['type'] == 'INTERFACE_LIBRARY' or name in self.parts:
      return  # headers only, or an umbrella: it links its parts
    includes = self.includes_of(name)
    if d['tests']:
      allowed = self.closure([name])
      for path, where, text in includes:
        if path.startswith(d['dir'] + '/'):
          continue
        owner = self.owner(path)
        if owner in self.m.targets and self.m.targets[owner]['tests']:
          # Another folder's test helpers count as that folder's.
          folder = self.m.targets[owner]['dir']
          owner = next((n for n in sorted(allowed) if self.m.targets[n]['dir'] == folder), owner)
        if owner not in allowed:
          self.errors.append('%s: tests of %s include "%s" (%s), which the test program does not link' %
                             (where, self.m.rel(d['dir']), text, owner or 'no target'))
      return
    umbrellas = self.umbrella_of(name)
    # A part shares the umbrella's headers and the other parts'.
    shared = set(umbrellas).union(*(self.parts[u] for u in umbrellas))
    used = {}
    for path, where, text in includes:
      owner = self.owner(path)
      if owner is None:
        self.errors.append('%s: "%s" lies in no target\'s folder' % (where, text))
      elif owner != name and owner not in shared:
        used.setdefault(owner, (where, text))
    declared = set(self.links[name]) - shared
    # Linking an umbrella stands for linking its parts, but only where the umbrella's own
    # headers are included: a folder that includes some parts' headers links those parts.
    covered = set(declared).union(*(self.parts.get(d, set()) for d in declared))
    for owner in sorted(set(used) - covered):
      where, text = used[owner]
      self.errors.append('%s: %s includes "%s" of %s but does not link %s' % (where, name, text, owner, owner))
    for dep in sorted(declared - set(used)):
      parts = sorted(set(used) & self.parts.get(dep, set()))
      if parts:
        self.errors.append('%s links %s but includes only the headers of %s: link those' % (name, dep, ', '.join(parts)))
      else:
        self.errors.append('%s links %s but includes nothing of it' % (name, dep))

  def check_files(self):
    compiled = {}
    for name, d in self.m.targets.items():
      for s in d['sources']:
        if self.m.in_tree(s):
          compiled.setdefault(s, []).append(name)
    for path in tree_files(self.m.root, self.m.binary):
      rel = self.m.rel(path)
      if path.endswith(SOURCE_EXT):
        names = compiled.get(path, [])
        if len(names) > 1:
          self.errors.append('%s is compiled by %s' % (rel, ' and '.join(sorted(names))))
        elif not names and path not in self.m.unbuilt:
          self.errors.append('%s is compiled by no target (a folder missing from DIRS or a CMakeLists.txt?)' % rel)
      elif path.endswith(HEADER_EXT) and self.owner(path) is None and os.path.dirname(path) not in self.folder_owner:
        self.errors.append('%s lies in no target\'s folder' % rel)

  def listing(self):
    lines = []
    for name in sorted(self.m.targets):
      d = self.m.targets[name]
      sources = sorted(self.m.rel(s) for s in d['sources'] if self.m.in_tree(s))
      if not sources:
        continue
      lines.append('%s (%s, %d files): %s' % (name, d['type'].lower(), len(sources), ' '.join(sources)))
    for path, (name, reason) in sorted(self.m.unbuilt.items()):
      lines.append('%s: %s not built (%s)' % (name, self.m.rel(path), reason))
    return lines

  def run(self):
    for name in sorted(self.m.targets):
      self.check_target(name)
    self.check_files()
    return self.errors


def tree_files(root, binary):
  """Every file of the source tree: in a git checkout, what git tracks or would (the
  ignored build folders left out); elsewhere every file outside build and hidden folders."""
  git = ['git', '-C', root]
  try:
    top = subprocess.run(git + ['rev-parse', '--show-toplevel'], capture_output=True, text=True, check=True)
    if os.path.realpath(top.stdout.strip()) == os.path.realpath(root):
      listed = subprocess.run(git + ['ls-files', '-z', '--cached', '--others', '--exclude-standard'],
                              capture_output=True, text=True, check=True).stdout
      paths = (os.path.join(root, name) for name in listed.split('\0') if name)
      return sorted(p for p in paths if os.path.isfile(p) and not p.startswith(binary + '/'))
  except (OSError, subprocess.CalledProcessError):
    pass
  return list(walk(root, binary))


def walk(root, binary):
  for folder, dirs, files in os.walk(root):
    dirs[:] = sorted(d for d in dirs if not d.startswith('.') and os.path.join(folder, d) != binary and
                     not os.path.isfile(os.path.join(folder, d, 'CMakeCache.txt')))
    for f in sorted(files):
      yield os.path.join(folder, f)


def main(argv):
  if len(argv) != 2:
    print('usage: check_includes.py BUILD/quarvel_targets.txt', file=sys.stderr)
    return 2
  checker = Checker(Manifest(argv[1]))
  errors = checker.run()
  for line in checker.listing():
    print(line)
  for e in errors:
    print('include check: ' + e)
  print('include check: %s' % ('%d difference(s)' % len(errors) if errors else 'the build graph is the include graph'))
  return 1 if errors else 0


if __name__ == '__main__':
  sys.exit(main(sys.argv))
