"""README's recipes as the tests run them, word for word."""
import os

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def recipe(title):
  """The first indented block of the README's section "## <title>", as shell lines."""
  with open(os.path.join(SOURCE, 'README.md'), encoding='utf-8') as readme:
    text = readme.read()
  section = text.split('\n## %s\n' % title, 1)[1].split('\n## ', 1)[0]
  block = []
  for line in section.split('\n'):
    if line.startswith('    '):
      block.append(line[4:])
    elif block:
      break
  return '\n'.join(block) + '\n'
