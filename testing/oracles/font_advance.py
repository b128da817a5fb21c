# For each line "STYLE PIXELS HEX": the width in pixels of the code page 1252 text
# (HEX, its bytes) in Liberation Sans (STYLE regular or bold) at PIXELS per em, as
# FreeType through Pillow renders it with smoothing: each character's whole-pixel
# advance, without kerning. At sizes other than 11 and 16 pixels each advance is the
# font's own (in units) scaled to the size and rounded.
import sys

from PIL import ImageFont

FILES = {'regular': 'LiberationSans-Regular.ttf', 'bold': 'LiberationSans-Bold.ttf'}
RENDERED = (11, 16)
UNITS_PER_EM = 2048

for line in sys.stdin:
    style, pixels, hex_text = line.split()
    pixels = int(pixels)
    path = '/usr/share/fonts/truetype/liberation2/' + FILES[style]
    text = bytes.fromhex(hex_text).decode('cp1252')
    if pixels in RENDERED:
        font = ImageFont.truetype(path, pixels, layout_engine=ImageFont.Layout.BASIC)
        width = sum(int(font.getlength(c)) for c in text)
    else:
        font = ImageFont.truetype(path, UNITS_PER_EM, layout_engine=ImageFont.Layout.BASIC)
        width = sum((int(font.getlength(c)) * pixels + UNITS_PER_EM // 2) // UNITS_PER_EM for c in text)
    print(width)
