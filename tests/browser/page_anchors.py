"""Prints the anchors of a page as a plain HTML parser reads them, without running anything.

    python3 page_anchors.py PAGE

One JSON list of {"href": ..., "text": ...}, in page order: each anchor's address as its
attribute says (character references read) and its text (the same), for comparison with what a
browser shows.
"""

import html.parser
import json
import sys


class Anchors(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = []
        self.open = None

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            href = next((value for name, value in attrs if name == "href"), None)
            if href is not None:
                self.open = {"href": href, "text": ""}
                self.anchors.append(self.open)

    def handle_endtag(self, tag):
        if tag == "a":
            self.open = None

    def handle_data(self, data):
        if self.open is not None:
            self.open["text"] += data


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: page_anchors.py PAGE\n")
        return 2
    parser = Anchors()
    with open(argv[1], encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    json.dump(parser.anchors, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
