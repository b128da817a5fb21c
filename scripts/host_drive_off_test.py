#!/usr/bin/python3
"""Tests of host_drive_off.py: whatever the machine.ini held, the drive is off with one
host line, read as the machine reads it (each key once in its section, any case, blanks
around the key), and every other line is kept."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_drive_off  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'host_drive_off.py')


def host_lines(text):
  """The host lines of [drives], as (line, value) pairs, however often it is named."""
  found, section = [], ''
  for line in text.split('\n'):
    stripped = line.strip()
    if host_drive_off.section_of(stripped) is not None:
      section = host_drive_off.section_of(stripped)
    elif section == 'drives' and host_drive_off.key_of(stripped) == 'host':
      found.append(stripped.split('=', 1)[1].strip())
  return found


class HostDriveOff(unittest.TestCase):

  def test_one_host_line_whatever_the_file_held(self):
    cases = [
        ('no host line', '[machine]\nname=x\n\n[drives]\nC=NTFS\n', False),
        ('no drives section', '[machine]\nname=x\n', False),
        ('host on', '[drives]\nhost=Z\nC=NTFS\n', True),
        ('host off already', '[drives]\nhost=none\n', False),
        ('blanks around the key', '[drives]\nC=NTFS\n host = Z \n[other]\nk=v\n', True),
        ('another case', '[Drives]\nHOST=Z\n', True),
        ('a section named again', '[drives]\nC=NTFS\n[other]\nk=v\n[ drives ]\nhost=Y\n', True),
        ('a byte order mark before [drives]', '\ufeff[drives]\nhost=Z\n', True),
        ('CR LF lines', '[machine]\r\nname=x\r\n[drives]\r\nhost=Z\r\n', True),
        ('an empty file', '', False),
    ]
    for name, text, was_on in cases:
      with self.subTest(name):
        changed, on = host_drive_off.host_off(text)
        self.assertEqual(host_lines(changed), ['none'])
        self.assertEqual(on, was_on)
        self.assertFalse(changed.startswith(host_drive_off.BYTE_ORDER_MARK))
        # Every other line is kept, in its order; a [drives] section is added when missing.
        lines = text.lstrip(host_drive_off.BYTE_ORDER_MARK).split('\n')
        kept = [line for line in lines if line and host_lines('[drives]\n' + line) == []]
        if not any(host_drive_off.section_of(line.strip()) == 'drives' for line in lines):
          kept.append('[drives]')
        others = [line for line in changed.split('\n') if line and line.strip() != 'host=none']
        self.assertEqual(others, kept)
        # A second run changes nothing.
        self.assertEqual(host_drive_off.host_off(changed), (changed, False))

  def test_the_file_is_changed_in_place_bytes_kept(self):
    with tempfile.TemporaryDirectory() as folder:
      path = os.path.join(folder, 'machine.ini')
      with open(path, 'wb') as file:
        file.write(b'\xef\xbb\xbf[identity]\r\ncomputer=caf\xe9\r\n[drives]\r\nhost=Z\r\n')
      run = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True, check=True)
      self.assertIn('host drive is now off', run.stdout)
      with open(path, 'rb') as file:
        self.assertEqual(file.read(), b'[identity]\r\ncomputer=caf\xe9\r\n[drives]\r\nhost=none\r\n')


if __name__ == '__main__':
  unittest.main()
