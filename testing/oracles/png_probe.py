# For each line "PATH<TAB>X Y ..." (the path may hold blanks): the PNG's width and
# height, then the colour of each pixel asked for as "R,G,B", read with Pillow.
import sys

from PIL import Image

for line in sys.stdin:
    path, _, points = line.rstrip('\n').partition('\t')
    fields = [path] + points.split()
    with Image.open(fields[0]) as image:
        rgb = image.convert('RGB')
        answer = ['%d %d' % image.size]
        for i in range(1, len(fields) - 1, 2):
            answer.append('%d,%d,%d' % rgb.getpixel((int(fields[i]), int(fields[i + 1]))))
        print(' '.join(answer))
