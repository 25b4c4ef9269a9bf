#!/usr/bin/python3
"""Makes one face of the console's "Ops" font family from a face of Debian's
Inter (fonts-inter, SIL Open Font License 1.1): the same outlines under the
family name "Ops", so the application can ask for that family by name.

Usage: make-ops-font.py <Inter-Style.otf> <Ops-Style.otf>
"""
import sys

from fontTools.ttLib import TTFont

OLD = "Inter"
NEW = "Ops"


def renamed(text):
    return NEW + text[len(OLD):] if text.startswith(OLD) else text


def main(source, target):
    font = TTFont(source)
    names = font["name"]
    # Family, unique id, full name, PostScript name, typographic family,
    # WWS family: every record that carries the family name.
    for record in names.names:
        if record.nameID in (1, 3, 4, 6, 16, 21):
            record.string = renamed(record.toUnicode())
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [renamed(name) for name in cff.fontNames]
        top = cff.topDictIndex[0]
        for key in ("FamilyName", "FullName"):
            if hasattr(top, key):
                setattr(top, key, renamed(getattr(top, key)))
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
