#!/usr/bin/env python3
"""Puts together the fonts of the browser build.

usage: make_fonts.py LOCALIZATION_CSV OUT_DIR SITE_FONTS_DIR

OUT_DIR/bundled/ gets what the page loads at once: the regular faces of the families the game's
text uses (found with fontconfig, as the desktop finds them), and a small cut of the CJK font
with just the characters of the CJK languages' own names, so the language list reads in every
script. SITE_FONTS_DIR/ gets the whole CJK font, which the page fetches only once a CJK text
needs it.
"""
import csv
import os
import shutil
import subprocess
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

FAMILIES = {
    "Noto Sans": "NotoSans-Regular.ttf",
    "Noto Sans Arabic": "NotoSansArabic-Regular.ttf",
    "Noto Sans Hebrew": "NotoSansHebrew-Regular.ttf",
    "Noto Sans Devanagari": "NotoSansDevanagari-Regular.ttf",
    "DejaVu Sans": "DejaVuSans.ttf",
}
CJK_FAMILY = "Noto Sans CJK JP"
CJK_FULL = "NotoSansCJK-Regular.ttc"
CJK_NAMES = "NotoSansCJK-names.otf"
CJK_LANGUAGES = ("Japanese", "ChineseSimplified", "ChineseTraditional", "Korean")


def find(family):
    out = subprocess.run(["fc-match", "-f", "%{family}\n%{file}\n%{index}", family + ":style=Regular"],
                         check=True, capture_output=True, text=True).stdout.split("\n")
    if len(out) < 3 or family.lower() not in [f.strip().lower() for f in out[0].split(",")]:
        sys.exit(f"make_fonts: the font family {family!r} is not installed")
    return out[1], int(out[2] or 0)


def language_names(csv_path):
    with open(csv_path, encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=";"))
    header = rows[0]
    for row in rows[1:]:
        if row and row[0] == "Language_Name":
            return "".join(row[header.index(lang)] for lang in CJK_LANGUAGES)
    sys.exit("make_fonts: no Language_Name row in " + csv_path)


def main():
    csv_path, out_dir, site_fonts = sys.argv[1:4]
    bundled = os.path.join(out_dir, "bundled")
    os.makedirs(bundled, exist_ok=True)
    os.makedirs(site_fonts, exist_ok=True)
    for family, name in FAMILIES.items():
        path, _ = find(family)
        shutil.copyfile(path, os.path.join(bundled, name))
    cjk_path, cjk_index = find(CJK_FAMILY)
    shutil.copyfile(cjk_path, os.path.join(site_fonts, CJK_FULL))
    # The cut: one face of the collection, the names' characters and the probe characters.
    face = os.path.join(out_dir, "cjk-face.otf")
    TTCollection(cjk_path).fonts[cjk_index].save(face)
    text = language_names(csv_path) + "\u306b\u4f60\uac00"
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(face, options)
    sub = subset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    subset.save_font(font, os.path.join(bundled, CJK_NAMES), options)
    os.remove(face)


if __name__ == "__main__":
    main()
