#!/usr/bin/python3
"""The zlib format (RFC 1950) as Python's zlib module reads and writes it.

  zlib_tool.py inflate IN OUT     decompresses IN into OUT; fails (exit 1) on bad data
                                  or bytes left over after the stream
  zlib_tool.py deflate IN OUT     compresses IN into OUT
  zlib_tool.py adler32 FILE       prints the Adler-32 of FILE as eight hex digits
"""
import sys
import zlib


def main(args):
  command = args[0]
  if command == 'adler32':
    with open(args[1], 'rb') as f:
      print('%08x' % zlib.adler32(f.read()))
    return 0
  with open(args[1], 'rb') as f:
    data = f.read()
  if command == 'inflate':
    inflater = zlib.decompressobj()
    try:
      out = inflater.decompress(data)
    except zlib.error as e:
      print(e, file=sys.stderr)
      return 1
    if not inflater.eof or inflater.unused_data:
      print('the stream is cut short or followed by other bytes', file=sys.stderr)
      return 1
  elif command == 'deflate':
    out = zlib.compress(data)
  else:
    print('unknown command ' + command, file=sys.stderr)
    return 2
  with open(args[2], 'wb') as f:
    f.write(out)
  return 0


if __name__ == '__main__':
  sys.exit(main(sys.argv[1:]))
