# Reads DLGTEMPLATE bytes (one hex line each) by the published layout with struct and
# prints their fields, one line each:
#   style|exStyle|cdit|x,y,cx,cy|menu|class|title|font[;item]...
# item: style,exStyle,x,y,cx,cy,id,class,title,datahex
# A name field is "-" (0x0000), "#n" (0xFFFF and an ordinal) or its text; font is
# "size,face" when DS_SETFONT is set, else "-". Items start on 32-bit boundaries.
import struct
import sys

DS_SETFONT = 0x40


def text(data, at):
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le'), end + 2


def name(data, at):
    first, = struct.unpack_from('<H', data, at)
    if first == 0:
        return '-', at + 2
    if first == 0xFFFF:
        ordinal, = struct.unpack_from('<H', data, at + 2)
        return '#%d' % ordinal, at + 4
    return text(data, at)


def parse(data):
    style, ex, cdit, x, y, cx, cy = struct.unpack_from('<IIHhhhh', data, 0)
    at = 18
    menu, at = name(data, at)
    cls, at = name(data, at)
    title, at = text(data, at)
    font = '-'
    if style & DS_SETFONT:
        size, = struct.unpack_from('<H', data, at)
        face, at = text(data, at + 2)
        font = '%d,%s' % (size, face)
    fields = ['%08x' % style, '%08x' % ex, str(cdit), '%d,%d,%d,%d' % (x, y, cx, cy), menu, cls, title, font]
    items = []
    for _ in range(cdit):
        at += -at % 4
        istyle, iex, ix, iy, icx, icy, iid = struct.unpack_from('<IIhhhhH', data, at)
        at += 18
        icls, at = name(data, at)
        ititle, at = name(data, at)
        size, = struct.unpack_from('<H', data, at)
        extra = data[at + 2:at + 2 + size]
        at += 2 + size
        items.append(','.join(['%08x' % istyle, '%08x' % iex, str(ix), str(iy), str(icx), str(icy), str(iid),
                               icls, ititle, extra.hex() or '-']))
    if at != len(data):
        raise ValueError('%d bytes, the fields end at %d' % (len(data), at))
    return ';'.join(['|'.join(fields)] + items)


for line in sys.stdin:
    print(parse(bytes.fromhex(line.strip())))
    sys.stdout.flush()
