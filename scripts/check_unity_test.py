#!/usr/bin/python3
"""Tests of check_unity.py: one small test file per case, named my_tests.cpp."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_unity  # noqa: E402

HEAD = '#include "keys/key.h"\n\n#include <gtest/gtest.h>\n\n'


def faults(body, name='my_tests.cpp'):
  return check_unity.check_source(name, HEAD + body)


class CheckUnity(unittest.TestCase):

  def test_a_file_in_its_own_namespace_passes(self):
    self.assertEqual(faults('namespace my_tests {\nnamespace {\nusing Lines = int;\nstatic int Helper() { return 1; }\n'
                            '}  // namespace\nusing namespace keytest;\nTEST(Suite, Case) { EXPECT_EQ(Helper(), 1); }\n'
                            '}  // namespace my_tests\n'), [])

  def test_own_namespace_inside_a_shared_one(self):
    for opening, closing in [('namespace enginetest {\nnamespace my_tests {\n', '}\n}\n'),
                             ('namespace enginetest::my_tests {\n', '}\n')]:
      self.assertEqual(faults(opening + 'namespace {\nusing X = int;\n}\nTEST(A, B) {}\n' + closing), [], opening)

  def test_what_lies_outside_the_own_namespace(self):
    cases = [
        ('namespace {\nint Helper();\n}\n', 5, 'anonymous namespace outside every namespace'),
        ('using namespace keytest;\n', 5, '"using namespace keytest ..." outside every namespace'),
        ('TEST(Suite, Case) {}\n', 5, '"TEST ( Suite ..." outside every namespace'),
        ('static int x = 1;\n', 5, 'outside every namespace'),
        ('namespace fs = std::filesystem;\n', 5, 'outside every namespace'),
        ('namespace enginetest {\nnamespace {\nint Helper();\n}\n}\n', 6,
         'anonymous namespace in namespace enginetest merges'),
        ('namespace enginetest {\nusing X = int;\n}\n', 6, '"using" in namespace enginetest leaks'),
        ('namespace enginetest {\nstatic int Helper() { return 1; }\n}\n', 6, 'static definition in namespace '
         'enginetest'),
        ('namespace other_tests {\nnamespace {\n}\n}\n', 6, 'anonymous namespace in namespace other_tests'),
    ]
    for body, line, text in cases:
      found = faults(body)
      self.assertEqual(len(found), 1, (body, found))
      self.assertTrue(found[0].startswith('my_tests.cpp:%d: ' % line), (body, found))
      self.assertIn(text, found[0], body)
      self.assertIn('namespace my_tests', found[0], body)

  def test_one_fault_per_faulty_scope(self):
    found = faults('namespace {\nusing X = int;\nstatic int a;\nint b;\n}\n')
    self.assertEqual(len(found), 1, found)

  def test_macros_are_undefined_before_the_end(self):
    self.assertEqual(faults('#define KEEP(x) x\nnamespace my_tests {\n}\n#undef KEEP\n'), [])
    found = faults('#define KEEP(x) \\\n  x\n#define GONE 1\n#undef GONE\nnamespace my_tests {\n}\n')
    self.assertEqual(len(found), 1, found)
    self.assertTrue(found[0].startswith('my_tests.cpp:5: macro KEEP'), found)

  def test_braces_in_literals_and_comments(self):
    body = ('namespace my_tests {\n'
            'const char* a = "}{\\"}";\n'
            'const char b = \'}\', c = \'\\\'\';\n'
            'const char* d = R"x(}\n"})x";\n'
            'const char* e = u8R"(})";\n'
            'int f = 1\'000\'000;\n'
            '// }\n'
            '/* } { */\n'
            '#if 0 // }\n'
            '#endif\n'
            'TEST(A, B) { if (a) { } }\n'
            '}  // namespace my_tests\n')
    self.assertEqual(faults(body), [])
    # The same, then a static outside: found on its line, so nothing above hid a brace.
    found = faults(body + 'static int g;\n')
    self.assertEqual(len(found), 1, found)
    self.assertTrue(found[0].startswith('my_tests.cpp:18: '), found)

  def test_a_file_name_that_is_no_cpp_name(self):
    found = faults('namespace my_tests {\n}\n', name='my-tests.cpp')
    self.assertTrue(any('no C++ name' in f for f in found), found)

  def test_main_stamps_only_a_clean_unit(self):
    with tempfile.TemporaryDirectory() as scratch:
      good = os.path.join(scratch, 'good_tests.cpp')
      bad = os.path.join(scratch, 'bad_tests.cpp')
      stamp = os.path.join(scratch, 'unit.checked')
      with open(good, 'w') as f:
        f.write('namespace good_tests {\nnamespace {\n}\n}\n')
      with open(bad, 'w') as f:
        f.write('namespace {\n}\n')
      self.assertEqual(check_unity.main(['check_unity.py', '--stamp', stamp, good]), 0)
      self.assertTrue(os.path.isfile(stamp))
      os.remove(stamp)
      self.assertEqual(check_unity.main(['check_unity.py', '--stamp', stamp, good, bad]), 1)
      self.assertFalse(os.path.exists(stamp))


if __name__ == '__main__':
  unittest.main()
