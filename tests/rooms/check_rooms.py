#!/usr/bin/env python3
"""The rooms are walls: no source of a room includes a header of a room
above it, none outside the platform includes the window system's headers,
and the packing tools carry no simulator and no window code.

  check_rooms.py includes SOURCE_DIR
  check_rooms.py symbols PROGRAM...
"""
import os
import re
import subprocess
import sys

# Each room with the rooms it may include (its own and those below it).
ROOMS = {
    "platform": {"platform"},
    "graphics": {"graphics", "platform"},
    "gui": {"gui", "graphics", "platform"},
    "codec": {"codec", "platform"},
    "installer": {"installer", "gui", "graphics", "codec", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
# The window system's names stay inside the platform: its headers that
# bring them are for its own files.
WINDOW_HEADERS = re.compile(r'^\s*#\s*include\s*"platform/(win32api|host_window_proc|drawhost)\.h"')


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
    for fault in faults:
        print(fault)
    print(f"rooms: {len(faults)} includes of a higher room or of the window system")
    return 1 if faults else 0


# What betrays the simulator, the stand-in's window or a real window.
FORBIDDEN = re.compile(r"\bsim::|\bRegisterClassA\b|\bPeekMessageA\b|\bCreateWindowExA\b|\bSDL_|"
                       r"\bHostWindowProc\b|\bPresentFrame\b|\bLoadScript\b")


def symbols(programs):
    status = 0
    for program in programs:
        out = subprocess.run(["nm", "-C", program], capture_output=True, text=True, check=True).stdout
        bad = sorted({line.split(None, 2)[-1] for line in out.splitlines() if FORBIDDEN.search(line)})
        name = os.path.basename(program)
        if bad:
            status = 1
            print(f"{name}: {len(bad)} symbols of the simulator or the window, among them:")
            for symbol in bad[:10]:
                print(f"  {symbol}")
        else:
            print(f"{name}: no simulator or window code ({os.path.getsize(program)} bytes)")
    return status


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "includes":
        sys.exit(includes(sys.argv[2]))
    if len(sys.argv) >= 3 and sys.argv[1] == "symbols":
        sys.exit(symbols(sys.argv[2:]))
    print(__doc__, file=sys.stderr)
    sys.exit(64)
