#!/usr/bin/python3
"""Turns a machine's host drive off: `host=none` becomes the one host line of [drives]
in its machine.ini (scripts/run_installer.sh). Any other line stays as it was; a UTF-8
byte order mark before the file is dropped.

Usage: host_drive_off.py MACHINE_INI
"""
import sys

BYTE_ORDER_MARK = '\ufeff'


def section_of(stripped):
  """The section a "[name]" line names, in lower case; None for another line."""
  return stripped[1:-1].strip().lower() if stripped.startswith('[') and stripped.endswith(']') else None


def key_of(stripped):
  """The key of a "key=value" line, in lower case; None for another line."""
  if not stripped or stripped[0] in ';#[' or '=' not in stripped:
    return None
  return stripped.split('=', 1)[0].strip().lower()


def host_off(text):
  """The text with `host=none` as the only host line of [drives] (each key once, as the
  machine reads it), and whether a host line named another drive."""
  if text.startswith(BYTE_ORDER_MARK):
    text = text[len(BYTE_ORDER_MARK):]
  out, section, was_on, placed = [], '', False, False
  for line in text.split('\n'):
    stripped = line.strip()
    if section_of(stripped) is not None:
      section = section_of(stripped)
      out.append(line)
      if section == 'drives' and not placed:
        out.append('host=none' + ('\r' if line.endswith('\r') else ''))
        placed = True
      continue
    if section == 'drives' and key_of(stripped) == 'host':
      was_on = was_on or stripped.split('=', 1)[1].strip().lower() != 'none'
      continue
    out.append(line)
  if not placed:
    if out and out[-1] == '':
      out.pop()
    out += ['', '[drives]', 'host=none', '']
  return '\n'.join(out), was_on


def main():
  path = sys.argv[1]
  with open(path, encoding='utf-8', errors='surrogateescape', newline='') as file:
    text = file.read()
  changed, was_on = host_off(text)
  if was_on:
    print("the machine's host drive is now off ([drives] host=none)")
  if changed != text:
    with open(path, 'w', encoding='utf-8', errors='surrogateescape', newline='') as file:
      file.write(changed)


if __name__ == '__main__':
  main()
