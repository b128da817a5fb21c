# For each line "r g b h l s" (floats from 0 to 1): colorsys.rgb_to_hls(r, g, b) and
# colorsys.hls_to_rgb(h, l, s), six numbers on one line.
import colorsys
import sys

for line in sys.stdin:
    r, g, b, h, l, s = (float(v) for v in line.split())
    print('%.9f %.9f %.9f %.9f %.9f %.9f' % (colorsys.rgb_to_hls(r, g, b) + colorsys.hls_to_rgb(h, l, s)))
