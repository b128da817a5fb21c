#!/usr/bin/python3
"""Reader of the packed archive's message stream, written from its layout alone.

Each message: a type byte, a 4-byte big-endian payload length, the payload. Types 1
(file name), 2 (uninstaller marker) and 3 (flags: the first payload byte) are header
messages; 0x65 ('e') carries file data. A run of header messages describes the next
file and resets the marker and the flags (to 3), not the name; the data messages that
follow are its bytes. The stream ends where the bytes end.

  message_stream.py decode ARCHIVE OUT
      decodes an LZMA-Alone archive with Python's lzma into OUT; fails unless the
      decoder reached the end of the stream with no bytes left over
  message_stream.py check STREAM NAME FILE [NAME FILE]...
      the stream holds exactly these files, in this order, each under its name, with
      no marker and flags 3; prints "ok N" or the first difference (exit 1)
  message_stream.py list STREAM
      one line per file: name, marker, flags, size
"""
import lzma
import struct
import sys

HEADER_TYPES = (1, 2, 3)
DATA = 0x65


class Fault(Exception):
  pass


def messages(stream):
  at = 0
  while at < len(stream):
    if at + 5 > len(stream):
      raise Fault('message head cut at offset %d' % at)
    kind, length = struct.unpack_from('>BI', stream, at)
    if at + 5 + length > len(stream):
      raise Fault('payload of the message at offset %d cut' % at)
    yield at, kind, stream[at + 5:at + 5 + length]
    at += 5 + length


def files(stream):
  """(name, marker, flags, data) of each file, in order."""
  result = []
  name, marker, flags, in_header = None, False, 3, False
  for at, kind, payload in messages(stream):
    if kind in HEADER_TYPES:
      if not in_header:
        marker, flags, in_header = False, 3, True
      if kind == 1:
        name = payload
      elif kind == 2:
        marker = True
      elif payload:
        flags = payload[0]
    elif kind == DATA:
      if in_header or not result:
        if name is None and not marker:
          raise Fault('data at offset %d before any name' % at)
        result.append([name, marker, flags, bytearray()])
        in_header = False
      result[-1][3] += payload
    else:
      raise Fault('unknown message type %d at offset %d' % (kind, at))
  return result


def decode(archive, out):
  data = open(archive, 'rb').read()
  decoder = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE)
  decoded = decoder.decompress(data)
  if not decoder.eof:
    raise Fault('the LZMA stream did not end')
  if decoder.unused_data:
    raise Fault('%d bytes after the LZMA stream' % len(decoder.unused_data))
  open(out, 'wb').write(decoded)


def check(stream_file, pairs):
  found = files(open(stream_file, 'rb').read())
  if len(found) != len(pairs):
    raise Fault('%d files, expected %d' % (len(found), len(pairs)))
  for (name, marker, flags, data), (want_name, path) in zip(found, pairs):
    want_name = want_name.encode('latin-1') if isinstance(want_name, str) else want_name
    if name != want_name:
      raise Fault('name %r, expected %r' % (name, want_name))
    if marker or flags != 3:
      raise Fault('%r: marker %s, flags %d' % (name, marker, flags))
    if bytes(data) != open(path, 'rb').read():
      raise Fault('%r: %d bytes differ from %s' % (name, len(data), path))
  print('ok %d' % len(found))


def main(argv):
  try:
    if len(argv) == 4 and argv[1] == 'decode':
      decode(argv[2], argv[3])
    elif len(argv) >= 3 and argv[1] == 'check' and len(argv) % 2 == 1:
      args = [a.encode('utf-8', 'surrogateescape') for a in argv[3:]]
      check(argv[2], [(args[i], args[i + 1]) for i in range(0, len(args), 2)])
    elif len(argv) == 3 and argv[1] == 'list':
      for name, marker, flags, data in files(open(argv[2], 'rb').read()):
        print('%s %d %d %d' % (name.decode('latin-1') if name is not None else '-', marker, flags, len(data)))
    else:
      print(__doc__, file=sys.stderr)
      return 2
  except (Fault, lzma.LZMAError) as e:
    print('message_stream: %s' % e)
    return 1
  return 0


if __name__ == '__main__':
  sys.exit(main(sys.argv))
