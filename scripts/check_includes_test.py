#!/usr/bin/python3
"""Tests of check_includes.py: a small tree per case, one planted difference each, and
one planted include in the real tree when its manifest is given (QUARVEL_MANIFEST)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

# A tree like the project's: an umbrella layer with a shared header folder and two
# areas, a base library, a library above it with its tests, and a program.
TREE = {
    'layer/include/win/win.h': '',
    'layer/include/win/kern.h': '',
    'layer/include/layer/testing.h': '',
    'layer/core/core.cpp': '#include "win/win.h"\n',
    'layer/kernel/kernel.cpp': '#include "win/win.h"\n#include "layer/kernel/own.h"\n',
    'layer/kernel/own.h': '',
    'layer/testing/fresh.cpp': '#include "layer/testing.h"\n#include "win/win.h"\n',
    'base/text.cpp': '#include "base/text.h"\n#include "win/win.h"\n',
    'base/text.h': '',
    'base/sub/list.cpp': '#include "base/text.h"\n',
    'keys/key.cpp': '#include "keys/key.h"\n#include "base/text.h"\n',
    'keys/key.h': '#include "base/sub/list.h"\n',
    'base/sub/list.h': '',
    'keys/tests/key_test.cpp': '#include "helper.h"\n#include "keys/key.h"\n#include "win/win.h"\n'
                               '#include "layer/testing.h"\n',
    'keys/tests/helper.h': '',
    'keys/main/gen.cpp': '#include "keys/key.h"\n#include "base/text.h"\n',
    'extra/extra.cpp': '#include "extra/extra.h"\n',
    'extra/extra.h': '',
}

# name: (type, folder, tests, sources, links, homes)
TARGETS = {
    'core': ('STATIC_LIBRARY', 'layer/core', False, ['layer/core/core.cpp'], ['headers'], ['layer/core']),
    'kernel': ('STATIC_LIBRARY', 'layer/kernel', False, ['layer/kernel/kernel.cpp'], ['core'], ['layer/kernel']),
    'headers': ('INTERFACE_LIBRARY', 'layer', False, [], [], []),
    'providers': ('OBJECT_LIBRARY', 'layer', False, [], [], []),
    'layer': ('INTERFACE_LIBRARY', 'layer', False, [], ['$<TARGET_OBJECTS:providers>', 'kernel', 'core'], []),
    'testing': ('STATIC_LIBRARY', 'layer/testing', False, ['layer/testing/fresh.cpp'], ['layer', 'GTest::gtest'],
                []),
    'base': ('STATIC_LIBRARY', 'base', False, ['base/text.cpp', 'base/sub/list.cpp'], ['layer', 'Ext::lib'],
             ['base', 'base/sub']),
    'keys': ('STATIC_LIBRARY', 'keys', False, ['keys/key.cpp'], ['base'], ['keys']),
    'keys_tests': ('EXECUTABLE', 'keys', True, ['keys/tests/key_test.cpp'], ['keys', 'testing'], []),
    'gen': ('EXECUTABLE', 'keys', False, ['keys/main/gen.cpp'], ['keys', 'base'], []),
    'extra': ('STATIC_LIBRARY', 'extra', False, ['extra/extra.cpp'], [], ['extra']),
}

OWNERS = {'layer/include/win': 'layer', 'layer/include/layer': 'layer', 'layer/include/layer/testing.h': 'testing',
          'layer/include/win/kern.h': 'kernel'}


class CheckIncludes(unittest.TestCase):

  def setUp(self):
    self.scratch = tempfile.TemporaryDirectory()
    self.root = os.path.join(self.scratch.name, 'src')
    self.files = dict(TREE)
    self.targets = {k: list(v) for k, v in TARGETS.items()}

  def tearDown(self):
    self.scratch.cleanup()

  def errors(self):
    for rel, text in self.files.items():
      path = os.path.join(self.root, rel)
      os.makedirs(os.path.dirname(path), exist_ok=True)
      with open(path, 'w') as f:
        f.write(text)
    binary = os.path.join(self.root, 'build')
    os.makedirs(binary, exist_ok=True)
    lines = ['root\t' + self.root, 'binary\t' + binary]
    for name, (ttype, folder, tests, sources, links, homes) in self.targets.items():
      lines.append('target\t%s\t%s\t%s\t%s' % (name, ttype, os.path.join(self.root, folder), 'ON' if tests else 'OFF'))
      lines += ['source\t%s\t%s' % (name, os.path.join(self.root, s)) for s in sources]
      lines += ['link\t%s\t%s' % (name, link) for link in links]
      lines += ['home\t%s\t%s' % (name, os.path.join(self.root, h)) for h in homes]
    lines += ['owner\t%s\t%s' % (os.path.join(self.root, p), t) for p, t in OWNERS.items()]
    manifest = os.path.join(binary, 'quarvel_targets.txt')
    with open(manifest, 'w') as f:
      f.write('\n'.join(lines) + '\n')
    return check_includes.Checker(check_includes.Manifest(manifest)).run()

  def assertOneError(self, *parts):
    errors = self.errors()
    self.assertEqual(len(errors), 1, errors)
    for part in parts:
      self.assertIn(part, errors[0])

  def test_the_tree_as_it_is_passes(self):
    self.assertEqual(self.errors(), [])

  def test_an_include_of_a_folder_not_linked(self):
    self.files['base/text.cpp'] += '#include "keys/key.h"\n'
    self.assertOneError('base/text.cpp:3', 'base includes "keys/key.h" of keys but does not link keys')

  def test_an_include_through_a_dependency_is_not_enough(self):
    # keys links base, base links the layer: keys including win/ must link the layer itself.
    self.files['keys/key.h'] += '#include "win/win.h"\n'
    self.assertOneError('keys/key.h:2', 'does not link layer')

  def test_a_link_nothing_includes(self):
    self.targets['keys'][4] = ['base', 'layer']
    self.assertOneError('keys links layer but includes nothing of it')

  def test_a_source_in_a_folder_no_target_compiles(self):
    self.files['base/newtopic/stray.cpp'] = ''
    self.assertOneError('base/newtopic/stray.cpp is compiled by no target')

  def test_a_source_two_targets_compile(self):
    self.targets['gen'][3] = ['keys/main/gen.cpp', 'keys/key.cpp']
    self.assertIn('keys/key.cpp is compiled by gen and keys', self.errors())

  def test_a_header_in_no_target_folder(self):
    self.files['lost/lost.h'] = ''
    self.assertOneError('lost/lost.h lies in no target')

  def test_tests_include_only_what_their_program_links(self):
    self.files['keys/tests/key_test.cpp'] += '#include "layer/kernel/own.h"\n'
    self.assertEqual(self.errors(), [])  # the layer is linked through keys
    self.targets['gen'][4] = ['keys', 'base']
    self.files['keys/tests/key_test.cpp'] += '#include "keys/main/gen.h"\n'
    self.files['keys/main/gen.h'] = ''
    self.assertEqual(self.errors(), [])  # the tests' own folder
    self.files['layer/testing/fresh.cpp'] += '#include "keys/key.h"\n'
    errors = self.errors()
    self.assertEqual(len(errors), 1, errors)
    self.assertIn('testing includes "keys/key.h" of keys but does not link keys', errors[0])

  def test_tests_including_an_unlinked_folder(self):
    self.files['keys/tests/helper.h'] = '#include "extra/extra.h"\n'
    self.assertOneError('keys/tests/helper.h:1', 'tests of keys include "extra/extra.h" (extra)')

  def test_areas_share_the_layers_headers_and_order(self):
    # kernel links core by calls alone; the umbrella links its parts.
    self.files['layer/kernel/kernel.cpp'] = '#include "win/win.h"\n'
    self.assertEqual(self.errors(), [])
    self.files['layer/kernel/kernel.cpp'] += '#include "base/text.h"\n'
    self.assertOneError('kernel includes "base/text.h" of base but does not link base')

  def test_a_parts_header_is_the_parts(self):
    self.files['keys/key.cpp'] += '#include "win/kern.h"\n'
    self.assertOneError('keys/key.cpp:3', 'keys includes "win/kern.h" of kernel but does not link kernel')
    self.targets['keys'][4] = ['base', 'kernel']
    self.assertEqual(self.errors(), [])
    # The umbrella stands for its parts only where its own headers are included.
    self.targets['keys'][4] = ['base', 'layer']
    self.assertOneError('keys links layer but includes only the headers of kernel: link those')
    self.files['keys/key.h'] += '#include "win/win.h"\n'
    self.assertEqual(self.errors(), [])

  def test_parts_share_each_others_headers(self):
    self.files['layer/core/core.cpp'] += '#include "layer/kernel/own.h"\n#include "win/kern.h"\n'
    self.assertEqual(self.errors(), [])

  def test_an_include_that_names_no_file(self):
    self.files['keys/key.cpp'] += '#include "keys/gone.h"\n'
    self.assertOneError('keys/key.cpp:3', '"keys/gone.h" is no file of the tree')


class PlantedInRealTree(unittest.TestCase):
  """The check over this tree, once with an include of config planted in zizer, and what
  the generator links."""

  @unittest.skipUnless(os.environ.get('QUARVEL_MANIFEST'), 'QUARVEL_MANIFEST names no manifest')
  def test_a_planted_include_is_named(self):
    manifest = check_includes.Manifest(os.environ['QUARVEL_MANIFEST'])
    self.assertEqual(check_includes.Checker(manifest).run(), [])

    class Planted(check_includes.Checker):
      def read_lines(self, path):
        lines = super().read_lines(path)
        if path.endswith('/zizer/privilege.cpp'):
          lines.append('#include "config/store/config_store.h"')
        return lines

    errors = Planted(manifest).run()
    self.assertEqual(len(errors), 1, errors)
    self.assertIn('zizer includes "config/store/config_store.h" of config but does not link config', errors[0])


  @unittest.skipUnless(os.environ.get('QUARVEL_MANIFEST'), 'QUARVEL_MANIFEST names no manifest')
  def test_the_generator_builds_no_window_system(self):
    # `make run` builds what KeypairGenerator links: the layer's areas without windows.
    checker = check_includes.Checker(check_includes.Manifest(os.environ['QUARVEL_MANIFEST']))
    areas = {n for n in checker.closure(['KeypairGenerator']) if n.startswith('winplat_')}
    self.assertEqual(areas, {'winplat_headers', 'winplat_core', 'winplat_kernel', 'winplat_advapi', 'winplat_user_base'})
    self.assertNotIn('platform', checker.closure(['KeypairGenerator']))


if __name__ == '__main__':
  unittest.main()
