#!/usr/bin/python3
"""The README's recipe for media of one's own product, run as the README
prints it, in a scratch copy of the project: the command block is taken
from README.md here, so the two cannot drift. The editing step is left
out (the copy of the demo's file is used as it is); the folder of files,
the certificate and its password file are made first, as a publisher has
them. A self-signed certificate is no certificate the system trusts, so
the last step ends with the signature BAD and nothing else; the same
step with --ca and the certificate, as its comment says, is all well.

  readme_recipe_test.py SOURCE WORK MAVO_MEDIA_DIR SETUP_EXE
"""
import os
import shutil
import subprocess
import sys

SOURCE, WORK, TOOL_DIR, SETUP = sys.argv[1:5]


def recipe(readme):
    """The shell block that copies the demo's product file: its
    commands, continuation lines joined, comments and the editing step
    left out."""
    blocks, block = [], None
    for line in open(readme, encoding="utf-8").read().splitlines():
        stripped = line.strip()
        if block is None and stripped == "```sh":
            block = []
        elif block is not None and stripped == "```":
            blocks.append(block)
            block = None
        elif block is not None:
            block.append(stripped)
    for b in blocks:
        if any(line.startswith("cp demo-product/product.toml") for line in b):
            commands, current = [], ""
            for line in b:
                code = line.split("  #", 1)[0].rstrip()
                if code.endswith("\\"):
                    current += code[:-1].rstrip() + " "
                    continue
                current += code
                if current.strip() and not current.startswith("editor "):
                    commands.append(current.strip())
                current = ""
            return commands
    return None


def run(command, cwd, env):
    r = subprocess.run(["bash", "-c", command], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    return r.returncode, r.stdout


def main():
    if not os.path.isfile(SETUP):
        print("skipped: %s is not built (the win32 preset)" % SETUP)
        return 77
    commands = recipe(os.path.join(SOURCE, "README.md"))
    if not commands:
        print("FAIL README.md has no sh block with cp demo-product/product.toml")
        return 1
    shutil.rmtree(WORK, ignore_errors=True)
    project = os.path.join(WORK, "project")
    shutil.copytree(SOURCE, project, symlinks=True,
                    ignore=lambda d, names: [n for n in names if d == SOURCE and n in ("build", ".git")])
    # What a publisher has before the recipe: a folder of files, a
    # code-signing certificate and its password.
    payload = os.path.join(project, "myproduct")
    os.makedirs(payload)
    shutil.copy(os.path.join(SOURCE, "demo-product", "mavo.ico"), payload)
    for name, text in [("mavo.exe", "MZ a program"), ("bai1.txt", "Bài 1\n" * 100)]:
        with open(os.path.join(payload, name), "w", encoding="utf-8") as f:
            f.write(text)
    makes_certificate = any(c.startswith("openssl ") for c in commands)
    code, out = (0, "") if makes_certificate else run("openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj '/CN=Recipe test' "
                    "-days 2 -addext extendedKeyUsage=codeSigning && printf secret > password.txt && "
                    "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout file:password.txt",
                    project, os.environ)
    if code != 0:
        print("FAIL cannot make the certificate\n" + out)
        return 1
    env = dict(os.environ, PATH=TOOL_DIR + os.pathsep + os.environ.get("PATH", ""))
    failed = 0
    for c in commands:
        code, out = run(c, project, env)
        print("$ " + c + "\n" + out.rstrip())
        if c.startswith("mavo-media verify") and "--ca " not in c:
            bad = [l for l in out.splitlines() if l.startswith("BAD")]
            ok = code == 1 and len(bad) == 1 and bad[0].startswith("BAD  Setup.exe: signature not valid")
            print(("ok   " if ok else "FAIL ") + "the signature is the one problem, the certificate being self-signed")
            failed += not ok
            code, out = run(c + " --ca cert.pem", project, env)
            print("$ " + c + " --ca cert.pem\n" + out.rstrip())
            ok = code == 0 and "signature valid" in out and "all is well" in out
        else:
            ok = code == 0
        print(("ok   " if ok else "FAIL ") + c)
        failed += not ok
        if not ok:
            break
    for must in ["preview/welcome.png", "preview/copy-files-1.png", "media/Setup.exe", "media/setup.crc"]:
        there = os.path.isfile(os.path.join(project, must))
        print(("ok   " if there else "FAIL ") + must)
        failed += not there
    print("readme_recipe: %d commands, %d failed" % (len(commands), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
