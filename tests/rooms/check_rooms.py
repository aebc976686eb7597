#!/usr/bin/env python3
"""The rooms are walls: no source of a room includes a header of a room
above it, none outside the platform includes the window system's headers,
the formats include only the standard library's pure headers, the
codec's insides are included only by the codec, the benchmarks and the
codec's own tests (and by none of its public headers), and the tools that
make media and pictures carry no simulator and no window code.

  check_rooms.py includes SOURCE_DIR
  check_rooms.py symbols PROGRAM...
  check_rooms.py pure LIBRARY      (the formats hold no state: no writable data)
"""
import os
import re
import subprocess
import sys

# Each room with the rooms it may include (its own and those below it).
# formats is the floor: pure rules that every room may take.
ROOMS = {
    "formats": {"formats"},
    "platform": {"platform", "formats"},
    "graphics": {"graphics", "platform", "formats"},
    "gui": {"gui", "graphics", "platform", "formats"},
    "codec": {"codec", "platform", "formats"},
    "installer": {"installer", "gui", "graphics", "codec", "platform", "formats"},
}
# What a format may include besides its own room: the standard library's
# headers of text, numbers and containers; no files, no streams, no clock.
FORMATS_STD = {"cstddef", "cstdint", "cstdio", "cstring", "string", "string_view", "vector", "array", "limits"}
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
# The window system's names stay inside the platform: its headers that
# bring them are for its own files.
WINDOW_HEADERS = re.compile(r'^\s*#\s*include\s*"platform/(win32api|host_window_proc|drawhost)\.h"')
# The codec's insides (its state, its inlined forms), and who may see them.
CODEC_INSIDES = re.compile(r'^\s*#\s*include\s*"codec/internal/')
CODEC_INSIDERS = ("codec/", "bench/", "fuzz/", "tests/lzh/")


def codec_insides(source_dir):
    faults = []
    for top in ("formats", "platform", "graphics", "gui", "codec", "installer", "tools", "tests", "bench", "fuzz", "demo-product"):
        for folder, _, files in os.walk(os.path.join(source_dir, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, source_dir).replace(os.sep, "/")
                public_codec_header = rel.startswith("codec/") and "/internal/" not in rel and rel.endswith(".h")
                insider = rel.startswith(CODEC_INSIDERS) and not public_codec_header
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if CODEC_INSIDES.match(line) and not insider:
                            faults.append(f"{rel}:{number}: sees the codec's insides: {line.strip()}")
    return faults


def includes(source_dir):
    faults = []
    for room, allowed in ROOMS.items():
        top = os.path.join(source_dir, room)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        rel = os.path.relpath(path, source_dir)
                        if m and m.group(1) in ROOMS and m.group(1) not in allowed:
                            faults.append(f"{rel}:{number}: {room} includes {m.group(1)}: {line.strip()}")
                        elif room != "platform" and WINDOW_HEADERS.match(line):
                            faults.append(f"{rel}:{number}: {room} includes the window system: {line.strip()}")
                        elif room == "formats":
                            angle = ANGLE_INCLUDE.match(line)
                            if angle and angle.group(1) not in FORMATS_STD:
                                faults.append(f"{rel}:{number}: a format includes <{angle.group(1)}>, not pure: {line.strip()}")
    faults += codec_insides(source_dir)
    for fault in faults:
        print(fault)
    print(f"rooms: {len(faults)} includes of a higher room, of the window system or of the codec's insides")
    return 1 if faults else 0


# What betrays the simulator, the stand-in's window, a real window or the
# engine with its frame buffer.
FORBIDDEN = re.compile(r"\bsim::|\bRegisterClassA\b|\bPeekMessageA\b|\bCreateWindowExA\b|\bSDL_|"
                       r"\bHostWindowProc\b|\bPresentFrame\b|\bLoadScript\b|\bEngineStart\b|\bWorkSurface\b")


def symbols(programs):
    status = 0
    for program in programs:
        out = subprocess.run(["nm", "-C", program], capture_output=True, text=True, check=True).stdout
        bad = sorted({line.split(None, 2)[-1] for line in out.splitlines() if FORBIDDEN.search(line)})
        name = os.path.basename(program)
        if bad:
            status = 1
            print(f"{name}: {len(bad)} symbols of the simulator, the window or the engine, among them:")
            for symbol in bad[:10]:
                print(f"  {symbol}")
        else:
            print(f"{name}: no simulator, window or engine code ({os.path.getsize(program)} bytes)")
    return status


def pure(library):
    # Writable data (nm's B, b, D, d, C, S, s) is state a call leaves for
    # the next; read-only tables (R, r) are the rules' own.
    out = subprocess.run(["nm", "-C", library], capture_output=True, text=True, check=True).stdout
    state = sorted({line.split(None, 2)[-1] for line in out.splitlines()
                    if len(line.split()) >= 3 and line.split()[-2] in ("B", "b", "D", "d", "C", "S", "s")})
    for symbol in state:
        print(f"{os.path.basename(library)}: writable data {symbol}")
    print(f"{os.path.basename(library)}: {len(state)} symbols of writable data")
    return 1 if state else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "pure":
        sys.exit(pure(sys.argv[2]))
    if len(sys.argv) >= 3 and sys.argv[1] == "includes":
        sys.exit(includes(sys.argv[2]))
    if len(sys.argv) >= 3 and sys.argv[1] == "symbols":
        sys.exit(symbols(sys.argv[2:]))
    print(__doc__, file=sys.stderr)
    sys.exit(64)
