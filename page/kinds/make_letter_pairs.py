#!/usr/bin/env python3
"""Makes page/kinds/letter_pairs.js, the table text_kind.js judges a code page by: how likely
each Russian letter is after each other, and at a word's start and end, in Russian prose.

The prose is the Russian manual pages of Debian packages this machine has (man-db, passwd, login,
psmisc, base-passwd, libsemanage-common): their troff source, whose markup is Latin and so counts
as the gaps between words. Vim's pages, Vim's Russian tutor and GnuPG's help are left out of it,
for the bench and the tests to judge text the table was not made from.

    python3 page/kinds/make_letter_pairs.py [OUTPUT]
"""
import gzip
import math
import pathlib
import subprocess
import sys

packages = ['man-db', 'passwd', 'login', 'psmisc', 'base-passwd', 'libsemanage-common']

# а-я but ё, which counts as е: the page's code pages all have е, some put ё out of the way.
letters = 'абвгдежзийклмнопрстуфхцчшщъыьэюя'
gap = 0  # a word's start or end: index 0, the letters 1-32


def letter_index(character):
    character = character.lower().replace('ё', 'е')
    index = letters.find(character)
    return index + 1 if index >= 0 and len(character) == 1 else gap


def manual_pages():
    for package in packages:
        listed = subprocess.run(['dpkg', '-L', package], capture_output=True, text=True, check=True).stdout
        for line in sorted(listed.splitlines()):
            path = pathlib.Path(line)
            if line.startswith('/usr/share/man/ru/') and path.suffix == '.gz' and not path.is_symlink():
                yield gzip.decompress(path.read_bytes()).decode('utf-8')


def main():
    output = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).with_name('letter_pairs.js'))
    size = len(letters) + 1
    counts = [[0] * size for _ in range(size)]
    total_letters = 0
    for text in manual_pages():
        before = gap
        for character in text:
            index = letter_index(character)
            if index != gap:
                total_letters += 1
            if index != gap or before != gap:
                counts[before][index] += 1
            before = index
    # Each pair's cost: -log2 of its likelihood after the letter before, in quarter bits, a pair
    # never met taken as met half a time.
    costs = []
    for row in counts:
        row_total = sum(row) + 0.5 * size
        costs.extend(min(255, round(-4 * math.log2((count + 0.5) / row_total))) for count in row)
    lines = [costs[start:start + size] for start in range(0, len(costs), size)]
    body = ',\n'.join('  ' + ', '.join(str(cost) for cost in line) for line in lines)
    output.write_text(
        '// Made by make_letter_pairs.py from the Russian manual pages of Debian packages '
        f'({total_letters} letters); do not edit.\n'
        '// letterPairCosts[before * 33 + after]: how unlikely the letter after is, following the one\n'
        '// before, in quarter bits; 0 is a word\'s start or end, 1-32 а-я (ё as е).\n'
        f'export const letterPairCosts = new Uint8Array([\n{body},\n]);\n')


main()
