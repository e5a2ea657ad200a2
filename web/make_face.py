#!/usr/bin/python3
"""Cuts the game's face down to the glyphs that its texts use, for the page.

    make_face.py FACE.ttf OUT.ttf SOURCE.cpp...
    make_face.py --licence DEBIAN-COPYRIGHT OUT.txt

The texts are the string literals of the drawing code, plus the digits of the
stage number. Outlines, hinting programs and metrics are kept as they are, so
each kept glyph renders exactly as from the whole face. The face's licence
forbids its name on a changed copy, so the copy goes by the game's own name.
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Kelvaro P Gothic"
POSTSCRIPT = "KelvaroPGothic"
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def game_texts(sources):
    """Every character of a string literal in the drawing code, and the digits."""
    chars = set("0123456789")
    for path in sources:
        with open(path, encoding="utf-8") as source:
            for line in source:
                if line.lstrip().startswith("#include"):
                    continue
                for literal in LITERAL.findall(line):
                    chars.update(literal.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8"))
    return "".join(sorted(chars))


def rename(font):
    """Family, full and PostScript names become the game's; the rest stays."""
    names = {1: FAMILY, 3: POSTSCRIPT + "-Regular", 4: FAMILY, 6: POSTSCRIPT, 16: FAMILY, 17: "Regular"}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID,
                          record.platEncID, record.langID)


NOTE = """\
kelvaro-gothic.ttf ("Kelvaro P Gothic") is a derived program of IPA P Gothic
(ipagp.ttf, IPAfont 003.03), licensed under the IPA Font License v1.0 below.
It keeps only the glyphs of the game's texts; outlines, hinting and metrics
are unchanged. It was made by web/make_face.py of the Kelvaro sources with
fontTools' subsetter from the ipagp.ttf of Debian's fonts-ipafont-gothic.
To use the original program instead, put ipagp.ttf (from that package or
https://moji.or.jp/ipafont/) in its place under the name kelvaro-gothic.ttf
and build the site again.

"""


def write_licence(copyright_file, out):
    """The IPA licence as Debian's copyright file carries it, after our note."""
    block, inside = [], False
    with open(copyright_file, encoding="utf-8") as source:
        for line in source:
            if not line.strip():
                inside = False  # a stanza ends; the licence text is its own stanza
            if line.strip() == "License: IPA-1" and not block:
                inside = True
                continue
            if inside:
                block.append("\n" if line.strip() == "." else line[1:] if line.startswith(" ") else line)
    if not block:
        sys.exit("make_face.py: no IPA-1 licence text in " + copyright_file)
    with open(out, "w", encoding="utf-8") as target:
        target.write(NOTE + "".join(block).rstrip("\n") + "\n")


def main(argv):
    if len(argv) == 4 and argv[1] == "--licence":
        write_licence(argv[2], argv[3])
        return
    if len(argv) < 4:
        sys.exit("usage: make_face.py FACE.ttf OUT.ttf SOURCE.cpp...")
    face, out, sources = argv[1], argv[2], argv[3:]
    options = subset.Options()
    options.notdef_outline = True  # a character the face lacks still draws its box
    options.hinting = True
    options.layout_features = []
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.recalc_bounds = False
    options.recalc_timestamp = False
    font = TTFont(face)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=game_texts(sources))
    subsetter.subset(font)
    rename(font)
    font.save(out)


if __name__ == "__main__":
    main(sys.argv)
