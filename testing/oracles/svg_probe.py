# For each line naming an SVG file: its root element's tag, width and height, parsed
# with xml.etree.
import sys
import xml.etree.ElementTree as ElementTree

for line in sys.stdin:
    root = ElementTree.parse(line.rstrip('\n')).getroot()
    print(root.tag, root.get('width'), root.get('height'))
