#!/usr/bin/env python3
"""Packs a folder into a .tar.gz or .zip that depends on nothing but the files' bytes: members
sorted, owned by root, modes 0755 or 0644, every time SOURCE_DATE_EPOCH. The folder itself is
the archive's one top-level member.

Usage: make_archive.py FOLDER ARCHIVE (.tar.gz or .zip)
"""
import gzip
import os
import sys
import tarfile
import time
import zipfile
from pathlib import Path


def members(folder):
    yield folder
    for path in sorted(folder.rglob("*"), key=lambda p: p.relative_to(folder).as_posix()):
        yield path


def mode(path):
    return 0o755 if path.is_dir() or os.access(path, os.X_OK) else 0o644


def main():
    folder, archive = Path(sys.argv[1]), Path(sys.argv[2])
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    base = folder.parent
    if archive.name.endswith(".tar.gz"):
        with open(archive, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=epoch) as packed, \
                tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
            for path in members(folder):
                info = tar.gettarinfo(path, path.relative_to(base).as_posix())
                info.uid = info.gid = 0
                info.uname = info.gname = "root"
                info.mtime = epoch
                info.mode = mode(path)
                info.pax_headers = {}
                with open(path, "rb") if path.is_file() else open(os.devnull, "rb") as content:
                    tar.addfile(info, content if path.is_file() else None)
    elif archive.suffix == ".zip":
        # A zip holds local time without a zone; the commit's time in UTC is as good as any.
        stamp = time.gmtime(max(epoch, 315532800))[:6]
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zip_file:
            for path in members(folder):
                name = path.relative_to(base).as_posix() + ("/" if path.is_dir() else "")
                info = zipfile.ZipInfo(name, stamp)
                info.create_system = 3  # Unix, so that the modes below are read
                info.external_attr = (mode(path) | (0o040000 if path.is_dir() else 0o100000)) << 16
                info.compress_type = zipfile.ZIP_STORED if path.is_dir() else zipfile.ZIP_DEFLATED
                zip_file.writestr(info, b"" if path.is_dir() else path.read_bytes())
    else:
        sys.exit(f"make_archive.py: {archive}: not a .tar.gz or .zip name")


if __name__ == "__main__":
    main()
