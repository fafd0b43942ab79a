#!/usr/bin/env python3
"""Writes a README as the plain text an archive carries beside the program: no pictures, and no
link to a file the archive does not hold. A link into docs/ keeps its words and names the file,
which only the source has; a link within the README keeps its words; a link to the other README
names its text file. With --windows, the text gets CR LF line ends and a byte-order mark, so
that the Notepad of older Windows reads it as UTF-8.

Usage: readme_as_text.py [--windows] README.md OUTPUT
"""
import re
import sys

PICTURE = re.compile(r"^!\[[^\]]*\]\([^)]*\)\n\n?", re.M)
LINK = re.compile(r"\[([^\]]+)\]\(([^)]+)\)")


def as_text(markdown):
    def plain(link):
        words, target = link.group(1), link.group(2)
        if target.startswith("#"):
            return words
        if target.startswith("docs/"):
            return f"{words} (`{target}`)"
        if re.fullmatch(r"README(\.[a-z]+)?\.md", target):
            return f"{words}: {target[:-len('.md')]}.txt"
        sys.exit(f"readme_as_text.py: a link to {target}, which the archive does not hold")
    return LINK.sub(plain, PICTURE.sub("", markdown))


def main():
    arguments = sys.argv[1:]
    windows = arguments[:1] == ["--windows"]
    source, target = arguments[windows:]
    with open(source, encoding="utf-8") as file:
        text = as_text(file.read())
    if windows:
        text = "\ufeff" + text.replace("\n", "\r\n")
    with open(target, "w", encoding="utf-8", newline="") as file:
        file.write(text)


if __name__ == "__main__":
    main()
