#!/usr/bin/env python3
"""Regenerates the five JLPT word lists that the library embeds (data/jlpt/N1.txt
... N5.txt) from the open-anki-jlpt-decks CSV files (src/n1.csv ... src/n5.csv).

Each list: the "expression" cell of every row, trimmed; a word repeated within a
level kept once; a word listed at several levels kept once, at its easiest level
(N5 before N4, and so on to N1); otherwise source order. UTF-8 without a
byte-order mark, one word per line, CR LF after every line, no empty line.

    python3 tools/jlpt/make_jlpt_lists.py [SOURCE_DIR] [OUTPUT_DIR]

SOURCE_DIR defaults to ../shared/data/jlpt/src beside the repository,
OUTPUT_DIR to data/jlpt in the repository.
"""
import csv
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
WHITESPACE = " \t\r\n\v\f"


def words_of(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        for row in csv.DictReader(f):
            word = row["expression"].strip(WHITESPACE)
            if word:
                yield word


def main(argv):
    source = pathlib.Path(argv[1]) if len(argv) > 1 else ROOT.parent / "shared" / "data" / "jlpt" / "src"
    output = pathlib.Path(argv[2]) if len(argv) > 2 else ROOT / "data" / "jlpt"
    output.mkdir(parents=True, exist_ok=True)
    seen = set()
    for level in (5, 4, 3, 2, 1):  # easiest first, so a shared word stays there
        kept = []
        for word in words_of(source / f"n{level}.csv"):
            if word not in seen:
                seen.add(word)
                kept.append(word)
        (output / f"N{level}.txt").write_bytes("".join(w + "\r\n" for w in kept).encode("utf-8"))
        print(f"N{level}: {len(kept)} words")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
