#!/usr/bin/env python3
"""Reads what Windows reads from the built Setup.exe before it runs a line
of it: the manifest, the version resource and the imported DLLs.

The PE reader here follows the file format's published layout; the version
strings and the DLL names are also read by binutils (windres, objdump), and
both readings must agree.

Usage: exe_resources_test.py --exe SETUP.EXE --settings installer/settings.h
           [--windres WINDRES] [--objdump OBJDUMP]
"""
import argparse
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

RT_VERSION = 16
RT_MANIFEST = 24

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x10B:
            raise ValueError("not PE32")
        count = struct.unpack_from("<I", data, opt + 92)[0]
        self.dirs = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            name, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), va, max(vsize, rsize), raw))

    def offset(self, rva):
        for _, va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA %#x in no section" % rva)

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.dirs[1]
        dlls = []
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                return dlls
            dlls.append(self.cstring(name))
            at += 20

    def resources(self):
        """{(type, name, language): bytes}; names are ids or strings."""
        rva, _ = self.dirs[2]
        base = self.offset(rva)
        found = {}

        def label(entry):
            if entry & 0x80000000:
                at = base + (entry & 0x7FFFFFFF)
                n = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * n].decode("utf-16-le")
            return entry

        def walk(at, path):
            named, ids = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + ids):
                entry, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                key = path + (label(entry),)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), key)
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, base + target)
                    at_data = self.offset(data_rva)
                    found[key] = self.data[at_data:at_data + size]

        walk(base, ())
        return found


def version_tree(blob, at=0):
    """One VS_VERSIONINFO node: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", blob, at)
    end = at + length
    p = at + 6
    key_end = p
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = blob[p:p + size]
    p = (p + size + 3) & ~3
    children = []
    while p < end:
        child = version_tree(blob, p)
        children.append(child)
        p = (child[3] + 3) & ~3
    return key, value, children, end


def settings_macros(path):
    macros = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = re.match(r'#define\s+(MAVO_\w+)\s+(.+?)\s*$', line)
            if m:
                v = m.group(2)
                macros[m.group(1)] = v[1:-1] if v.startswith('"') else int(v)
    return macros


NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v2": "urn:schemas-microsoft-com:asm.v2",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}

# The ids Windows gives its versions in the compatibility section.
SUPPORTED_OS = {
    "Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


def check_manifest(text):
    root = ET.fromstring(text)
    check(root.tag == "{%s}assembly" % NS["v1"], "the manifest is an assembly")
    levels = root.findall(".//{*}trustInfo/{*}security/{*}requestedPrivileges/{*}requestedExecutionLevel")
    check(len(levels) == 1, "one requestedExecutionLevel")
    if levels:
        check(levels[0].get("level") == "asInvoker", "executionLevel asInvoker")
        check(levels[0].get("uiAccess") == "false", "uiAccess false")
    settings = root.find("v3:application/v3:windowsSettings", NS)
    check(settings is not None, "windowsSettings in the asm.v3 application element")
    if settings is not None:
        aware = settings.find("ws2005:dpiAware", NS)
        check(aware is not None and aware.text.strip() == "true/pm", "dpiAware true/pm (2005 namespace)")
        awareness = settings.find("ws2016:dpiAwareness", NS)
        check(awareness is not None and awareness.text.strip() == "PerMonitorV2, PerMonitor",
              "dpiAwareness PerMonitorV2, PerMonitor (2016 namespace)")
    ids = {e.get("Id").lower() for e in root.findall("compat:compatibility/compat:application/compat:supportedOS", NS)}
    for system, guid in SUPPORTED_OS.items():
        check(guid in ids, "supportedOS Windows " + system)
    check(ids <= set(SUPPORTED_OS.values()), "no other supportedOS ids")
    deps = root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", NS)
    want = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "x86", "publicKeyToken": "6595b64144ccf1df"}
    check(any(all(d.get(k) == v for k, v in want.items()) for d in deps),
          "dependency on Common-Controls 6.0.0.0 x86 6595b64144ccf1df")


def check_version(blob, settings, windres_rc):
    key, fixed, children, _ = version_tree(blob)
    check(key == "VS_VERSION_INFO", "the version resource is VS_VERSION_INFO")
    sig, _, file_ms, file_ls, prod_ms, prod_ls = struct.unpack_from("<6I", fixed)
    check(sig == 0xFEEF04BD, "VS_FIXEDFILEINFO signature")
    numbers = [settings[n] for n in ("MAVO_VERSION_MAJOR", "MAVO_VERSION_MINOR",
                                     "MAVO_VERSION_PATCH", "MAVO_VERSION_BUILD")]
    check(numbers == [1, 0, 0, 0], "the version setting is 1.0.0.0")
    packed = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    check((file_ms, file_ls) == packed, "fixed file version %d.%d.%d.%d" % tuple(numbers))
    check((prod_ms, prod_ls) == packed, "fixed product version %d.%d.%d.%d" % tuple(numbers))
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                for k, v, _, _ in table[2]:
                    strings[k] = v.decode("utf-16-le").rstrip("\0")
    dotted = ".".join(map(str, numbers))
    want = {
        "ProductName": "MAVO",
        "FileDescription": "MAVO Setup",
        "ProductVersion": dotted,
        "FileVersion": dotted,
        "CompanyName": settings["MAVO_COMPANY_NAME"],
        "LegalCopyright": settings["MAVO_LEGAL_COPYRIGHT"],
    }
    check(settings["MAVO_PRODUCT_NAME"] == want["ProductName"] and
          settings["MAVO_FILE_DESCRIPTION"] == want["FileDescription"], "product and description settings")
    check("MAVO project" in want["CompanyName"], "company: the MAVO project")
    for k, v in want.items():
        check(strings.get(k) == v, "%s is %r (read %r)" % (k, v, strings.get(k)))
        if windres_rc is not None:
            check('VALUE "%s", "%s"' % (k, v) in windres_rc, "windres reads %s the same" % k)


def run_tool(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, errors="replace")
    except OSError as e:
        check(False, "%s runs (%s): install g++-mingw-w64-i686" % (command[0], e))
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--settings", required=True)
    ap.add_argument("--windres")
    ap.add_argument("--objdump")
    args = ap.parse_args()
    try:
        with open(args.exe, "rb") as f:
            pe = PE(f.read())
    except (OSError, ValueError) as e:
        print("exe-resources: FAIL: cannot read %s (%s): build the win32 preset first" % (args.exe, e))
        return 1
    settings = settings_macros(args.settings)
    check(pe.machine == 0x14C, "a 32-bit x86 program")

    res = pe.resources()
    manifests = {k: v for k, v in res.items() if k[0] == RT_MANIFEST}
    check(list(manifests) and all(k[1] == 1 for k in manifests), "one RT_MANIFEST, id 1")
    for blob in manifests.values():
        check_manifest(blob.decode("utf-8"))
    versions = [v for k, v in res.items() if k[0] == RT_VERSION]
    check(len(versions) == 1, "one version resource")
    windres_rc = None
    if args.windres:
        out = run_tool([args.windres, "-i", args.exe, "-J", "coff", "-O", "rc"])
        if out is not None:
            check(out.returncode == 0, "windres reads the resources")
            windres_rc = out.stdout
    for blob in versions:
        check_version(blob, settings, windres_rc)

    # Only DLLs that Windows always takes from the system folder are loaded
    # with the program; user32 and gdi32 come later, delay-loaded.
    dlls = pe.imported_dlls()
    check({d.lower() for d in dlls} == {"kernel32.dll", "msvcrt.dll"},
          "imports only KERNEL32 and msvcrt (read %s)" % ", ".join(dlls))
    if args.objdump:
        out = run_tool([args.objdump, "-p", args.exe])
        if out is not None:
            named = re.findall(r"DLL Name: (\S+)", out.stdout)
            check(out.returncode == 0 and sorted(named) == sorted(dlls), "objdump reads the same imports")

    print("exe-resources: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
