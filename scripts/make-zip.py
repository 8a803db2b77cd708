#!/usr/bin/env python3
"""Packs the files of a folder into a ZIP that depends on their contents only.

    python3 scripts/make-zip.py OUT.zip FOLDER

Every entry gets the time SOURCE_DATE_EPOCH (seconds since 1970, UTC;
1980-01-01 without it, the earliest time a ZIP can hold), the mode 0755 or
0644 after whether the file is executable, and no extra fields (no owner, no
access times); the entries are sorted by name.
"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-zip.py OUT.zip FOLDER")
    out, folder = sys.argv[1], sys.argv[2]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    # A ZIP's time has no time zone; UTC makes it the same everywhere.
    date_time = time.gmtime(max(epoch, 315532800))[:6]

    names = []
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for filename in filenames:
            path = os.path.join(dirpath, filename)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    names.sort()

    with zipfile.ZipFile(out, "w") as archive:
        for name in names:
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(name, date_time)
            entry.create_system = 3  # Unix, so that the mode below counts
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
