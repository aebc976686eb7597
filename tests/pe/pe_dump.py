#!/usr/bin/env python3
"""Prints what Debian's pefile reads from a program, one fact a line, in
the form the PE reader's test prints its own reading:

  section NAME VA VSIZE RAW RAWSIZE
  resource TYPE NAME LANG SIZE HEX
  version KEY VALUE
  fixed FILE.VERSION PRODUCT.VERSION
  checksum HEADER COMPUTED
"""
import sys

import pefile


def key(entry):
    return str(entry.name) if entry.name is not None else "#%d" % entry.id


pe = pefile.PE(sys.argv[1])
for s in pe.sections:
    print("section %s %x %x %x %x" % (s.Name.rstrip(b"\0").decode(), s.VirtualAddress, s.Misc_VirtualSize,
                                      s.PointerToRawData, s.SizeOfRawData))
if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                data = pe.get_data(d.OffsetToData, d.Size)
                print("resource %s %s %d %d %s" % (key(t), key(n), lang.id, d.Size, data.hex()))
if hasattr(pe, "VS_FIXEDFILEINFO"):
    f = pe.VS_FIXEDFILEINFO[0]
    v = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    print("fixed %s %s" % (v(f.FileVersionMS, f.FileVersionLS), v(f.ProductVersionMS, f.ProductVersionLS)))
for info in getattr(pe, "FileInfo", []):
    for block in info:
        for table in getattr(block, "StringTable", []):
            for k, value in table.entries.items():
                print("version %s %s" % (k.decode("utf-8"), value.decode("utf-8")))
print("checksum %x %x" % (pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()))
