#!/usr/bin/python3
"""Test files that share one compilation unit keep their names to themselves.

A test program compiles its files several at a time as one unit (quarvel_tests in
cmake/quarvel.cmake). Two files of one unit see each other's names: anonymous
namespaces merge, a `using` leaks into the files after it, and an overload of one
file can win a call of another without a word. So a file that shares a unit keeps
what it defines in a namespace named after the file (`bubble_babble_tests` for
bubble_babble_tests.cpp); then a clash cannot happen, or fails the build:

- outside every namespace: only preprocessor lines and `namespace NAME {` blocks;
- an anonymous namespace, a `using` or a `static` definition only inside the file's
  own namespace (which may lie inside a shared one: `namespace enginetest {
  namespace channel_close_tests {`);
- directly in a shared namespace (a fixture's, declared in a header) only what its
  header declares: the check cannot see that, the reviewer can;
- a macro the file defines is undefined again before the file ends.

Usage: check_unity.py [--stamp FILE] SOURCE...; prints each fault as FILE:LINE: and
exits 1, else touches FILE when given.
"""
import os
import re
import sys

IDENT = re.compile(r'[A-Za-z_][A-Za-z_0-9]*')
RAW_STRING = re.compile(r'(?:u8|[uUL])?R"([^()\\ ]{0,16})\(')


def tokens(text):
  """(line, token) for the code: comments, literals and preprocessor lines left out;
  a string literal is the token '""'. Preprocessor lines come back as ('#', line, text)."""
  out, directives = [], []
  i, line, n = 0, 1, len(text)
  at_line_start = True
  while i < n:
    c = text[i]
    if c == '\n':
      line += 1
      at_line_start = True
      i += 1
      continue
    if c in ' \t\r\f\v':
      i += 1
      continue
    if c == '#' and at_line_start:
      start, first = i, line
      while i < n and text[i] != '\n':
        if text.startswith('/*', i):
          end = text.find('*/', i + 2)
          end = n if end < 0 else end + 2
          line += text.count('\n', i, end)
          i = end
        elif text.startswith('//', i):
          while i < n and text[i] != '\n':
            i += 1
        elif text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
          line += 1
          i += 2
        else:
          i += 1
      directives.append((first, text[start:i]))
      continue
    at_line_start = False
    if text.startswith('//', i):
      while i < n and text[i] != '\n':
        i += 1
      continue
    if text.startswith('/*', i):
      end = text.find('*/', i + 2)
      end = n if end < 0 else end + 2
      line += text.count('\n', i, end)
      i = end
      continue
    raw = RAW_STRING.match(text, i)
    if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
      close = ')' + raw.group(1) + '"'
      end = text.find(close, raw.end())
      end = n if end < 0 else end + len(close)
      out.append((line, '""'))
      line += text.count('\n', i, end)
      i = end
      continue
    if c in '"\'':
      j = i + 1
      while j < n and text[j] != c and text[j] != '\n':
        j += 2 if text[j] == '\\' else 1
      out.append((line, '""' if c == '"' else "''"))
      i = j + 1
      continue
    m = IDENT.match(text, i)
    if m:
      out.append((line, m.group()))
      i = m.end()
      continue
    if c.isdigit() or (c == '.' and i + 1 < n and text[i + 1].isdigit()):
      j = i + 1
      # A number, with its digit separators (1'000), exponent signs and suffix.
      while j < n and (text[j].isalnum() or text[j] in "._'" or (text[j] in '+-' and text[j - 1] in 'eEpP')):
        j += 1
      out.append((line, text[i:j]))
      i = j
      continue
    if text.startswith('::', i):
      out.append((line, '::'))
      i += 2
      continue
    out.append((line, c))
    i += 1
  return out, directives


def check_source(path, text=None):
  """The faults of one file, as 'PATH:LINE: text'."""
  if text is None:
    with open(path, encoding='utf-8', errors='replace') as f:
      text = f.read()
  own = os.path.splitext(os.path.basename(path))[0]
  faults = []

  def fault(line, message):
    faults.append('%s:%d: %s' % (path, line, message))

  if not IDENT.fullmatch(own):
    fault(1, 'the file name "%s" is no C++ name; its namespace would need one' % own)
  toks, directives = tokens(text)
  # Macros: each one the file defines is undefined again before its end.
  defined = {}
  for line, d in directives:
    m = re.match(r'#\s*(define|undef)\s+([A-Za-z_][A-Za-z_0-9]*)', d)
    if m and m.group(1) == 'define':
      defined.setdefault(m.group(2), line)
    elif m:
      defined.pop(m.group(2), None)
  for name, line in sorted(defined.items(), key=lambda item: item[1]):
    fault(line, 'macro %s is still defined at the end of the file: #undef it there (the next file of the unit '
          'would see it)' % name)

  # Scopes: ('ns', name or '') for namespaces, ('block',) for anything else.
  stack = []
  statement = []  # tokens of the statement being read at the current namespace level

  def chain():
    return [s[1] for s in stack if s[0] == 'ns']

  def in_own():
    return own in chain()

  def where():
    names = [n or '(anonymous)' for n in chain()]
    return 'in namespace ' + '::'.join(names) if names else 'outside every namespace'

  def at_namespace_level():
    return all(s[0] == 'ns' for s in stack)

  def reported():
    return any(s[-1] is True for s in stack)

  def check_statement(line, words):
    first = words[0]
    if first == ';' or reported():
      return
    if not stack:
      fault(line, '"%s ..." %s: put it in namespace %s (the file\'s own)' % (' '.join(words[:3]), where(), own))
    elif first == 'using' and not in_own():
      fault(line, '"using" %s leaks into the unit\'s other files: put it in namespace %s' % (where(), own))
    elif 'static' in words[:words.index('(') if '(' in words else len(words)] and not in_own():
      fault(line, 'a static definition %s can clash with another file\'s: put it in namespace %s' % (where(), own))

  i, statement_line = 0, 1
  while i < len(toks):
    line, tok = toks[i]
    if not at_namespace_level():
      if tok == '{':
        stack.append(('block',))
      elif tok == '}':
        stack.pop()
        if at_namespace_level():
          statement = []
      i += 1
      continue
    if tok == 'namespace' and not statement:
      # namespace NAME {, namespace A::B {, namespace {, namespace X = Y;
      j, names = i + 1, []
      while j < len(toks) and (IDENT.fullmatch(toks[j][1]) or toks[j][1] == '::'):
        if toks[j][1] != '::' and toks[j][1] != 'inline':
          names.append(toks[j][1])
        j += 1
      if j < len(toks) and toks[j][1] == '{':
        faulty = not names and not in_own()
        if faulty and not reported():
          fault(line, 'an anonymous namespace %s merges with the other files\' of the unit: put it in namespace %s' %
                (where(), own))
        for name in names or ['']:
          stack.append(('ns', name, faulty))
        i = j + 1
        continue
      statement, statement_line = [t for _, t in toks[i:j]], line
      i = j
      continue
    if tok == '}':
      if stack:
        stack.pop()
      statement = []
      i += 1
      continue
    if not statement:
      statement_line = line
    statement.append(tok)
    if tok == ';':
      check_statement(statement_line, statement)
      statement = []
    elif tok == '{':
      check_statement(statement_line, statement)
      stack.append(('block',))
    i += 1
  return faults


def main(argv):
  stamp = None
  args = argv[1:]
  if args[:1] == ['--stamp']:
    stamp, args = args[1], args[2:]
  faults = []
  for path in args:
    faults += check_source(path)
  for f in faults:
    print(f, file=sys.stderr)
  if faults:
    print('unity check: %d fault(s); a test file shares its unit with others (see scripts/check_unity.py)' %
          len(faults), file=sys.stderr)
    return 1
  if stamp:
    with open(stamp, 'w', encoding='utf-8') as f:
      f.write('\n'.join(args) + '\n')
  return 0


if __name__ == '__main__':
  sys.exit(main(sys.argv))
