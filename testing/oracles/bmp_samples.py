# Writes sample BMP files into the folder given: 1, 8 and 24 bits a pixel by Pillow,
# 4 and 16 bits by struct (Pillow writes neither). Prints one line per file:
# "NAME WIDTH HEIGHT R,G,B ..." with every pixel, rows top first, as Pillow reads it.
import os
import random
import struct
import sys

from PIL import Image

folder = sys.argv[1]
rng = random.Random(35)
width, height = 13, 7  # odd width: every row is padded


def by_struct(name, bits, palette, rows):
    # rows: top first, each a list of palette indexes (or 16-bit values)
    stride = (width * bits + 31) // 32 * 4
    data = b''
    for row in reversed(rows):
        if bits == 4:
            packed = bytes((row[i] << 4) | (row[i + 1] if i + 1 < width else 0) for i in range(0, width, 2))
        else:
            packed = b''.join(struct.pack('<H', v) for v in row)
        data += packed + b'\0' * (stride - len(packed))
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(head + info + table + data)


palette16 = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(16)]
by_struct('four.bmp', 4, palette16, [[rng.randrange(16) for _ in range(width)] for _ in range(height)])
by_struct('sixteen.bmp', 16, [], [[rng.randrange(65536) for _ in range(width)] for _ in range(height)])

one = Image.new('1', (width, height))
one.putdata([rng.randrange(2) * 255 for _ in range(width * height)])
one.save(os.path.join(folder, 'one.bmp'))
eight = Image.new('P', (width, height))
eight.putpalette([rng.randrange(256) for _ in range(768)])
eight.putdata([rng.randrange(256) for _ in range(width * height)])
eight.save(os.path.join(folder, 'eight.bmp'))
rgb = Image.new('RGB', (width, height))
rgb.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(width * height)])
rgb.save(os.path.join(folder, 'rgb.bmp'))
rgba = Image.new('RGBA', (width, height), (1, 2, 3, 4))
rgba.save(os.path.join(folder, 'rgba.bmp'))

for name in ['one.bmp', 'four.bmp', 'eight.bmp', 'rgb.bmp', 'sixteen.bmp', 'rgba.bmp']:
    with Image.open(os.path.join(folder, name)) as image:
        pixels = ['%d,%d,%d' % p for p in image.convert('RGB').getdata()]
        print(name, image.size[0], image.size[1], ' '.join(pixels))
