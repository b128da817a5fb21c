"""What unrtf makes of an RTF file, for the rich edit's tests.

  unrtf_judge.py html FILE  prints one line per character that is not white space:
      <hex of the character's code point> <b><i><u> <colour or "auto">
  (from `unrtf --html`, entities decoded by the html module; black counts as auto)
  unrtf_judge.py text FILE  prints the text `unrtf --text` gives after its header
      (up to the line of dashes that ends it), as the hex of its bytes (ISO-8859-1,
      as unrtf writes them).
"""
import html.parser
import subprocess
import sys


class Runs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.chars = []

    def handle_starttag(self, tag, attrs):
        if tag in ("b", "i", "u", "font"):
            colour = dict(attrs).get("color") if tag == "font" else None
            self.stack.append((tag, colour))

    def handle_endtag(self, tag):
        for k in range(len(self.stack) - 1, -1, -1):
            if self.stack[k][0] == tag:
                del self.stack[k]
                break

    def handle_data(self, data):
        tags = {t for t, _ in self.stack}
        colour = "auto"
        for t, c in self.stack:
            if t == "font" and c:
                colour = c.lower()
        if colour == "#000000":
            colour = "auto"
        flags = "".join("1" if t in tags else "0" for t in ("b", "i", "u"))
        for ch in data:
            if not ch.isspace():
                self.chars.append("%x %s %s" % (ord(ch), flags, colour))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "html":
        out = subprocess.run(["unrtf", "--html", path], capture_output=True, check=True).stdout.decode("utf-8")
        body = out[out.find("<body"):]
        parser = Runs()
        parser.feed(body)
        print("\n".join(parser.chars))
    else:
        out = subprocess.run(["unrtf", "--text", path], capture_output=True, check=True).stdout
        lines = out.split(b"\n")
        # The header: "###" lines, the document's information, then a line of dashes.
        k = 0
        while k < len(lines) and lines[k].startswith(b"###"):
            k += 1
        for j in range(k, len(lines)):
            if lines[j].strip() and set(lines[j].strip()) == {ord("-")}:
                k = j + 1
                break
        print(b"\n".join(lines[k:]).hex())


main()
