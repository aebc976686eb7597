#!/usr/bin/env python3
"""Prints values of a product file (docs/product.md), for the demo's
scripts: the window title to wait for, the folder the product lands in.

    demo-product/product_value.py PRODUCT.toml KEY [DEFAULT]

KEY is TABLE.NAME (pages.title); a key the file leaves out prints DEFAULT,
or the build's own value where one is given below. Read with Python's own
TOML reader, not mavo-media's: the scripts check what the tool reads.
"""
import sys
import tomllib

BUILT_IN = {"pages.title": "MAVO version Demo", "defaults.folder": "C:\\mavo", "shortcut.name": "MAVO",
            "shortcut.program": "mavo.exe"}


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    path, key = argv[0], argv[1]
    with open(path, "rb") as f:
        data = tomllib.load(f)
    table, _, name = key.partition(".")
    value = data.get(table, {}).get(name)
    if value is None:
        value = argv[2] if len(argv) == 3 else BUILT_IN.get(key)
    if value is None:
        sys.exit("product_value: %s sets no %s" % (path, key))
    print(value)


if __name__ == "__main__":
    main(sys.argv[1:])
