#!/usr/bin/env python3
"""The payloads of bench/install_speed_wine.sh, the same bytes every time.

    install_speed_payload.py KIND DIR

  files   5,000 text files of 20 KiB in 5 folders (~102 MB)
  big     3 files of 100 MiB of random bytes (~315 MB)
  mixed   2,000 files, 1 GiB in all, in 10 folders: every other one text,
          the rest random bytes; sizes drawn from a Pareto law (from
          ~200 KB to ~22 MB, the median ~320 KB; ~48 % of the bytes text)
  small   500 text files of 20 KiB in 5 folders
  one     1 text file of 20 KiB
"""
import os
import random
import sys

KIB = 1024


def words(rng):
    syl = ["ba", "ce", "di", "fo", "gu", "ha", "ki", "lo", "mu", "na", "pe", "qui",
           "ro", "sa", "te", "vi", "xo", "yu", "an", "em", "on", "ng", "nh", "tr"]
    return ["".join(rng.choices(syl, k=rng.randint(1, 4))) for _ in range(3000)]


def text(rng, vocab, size):
    out = []
    n = 0
    while n < size:
        line = " ".join(rng.choices(vocab, k=12)) + "\r\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def texts(root, count, folders, size, seed):
    rng = random.Random(seed)
    vocab = words(rng)
    for i in range(count):
        write(os.path.join(root, "lesson%d" % (i % folders), "page%04d.txt" % i), text(rng, vocab, size))


def main():
    kind, root = sys.argv[1], sys.argv[2]
    if kind == "files":
        texts(root, 5000, 5, 20 * KIB, 1)
    elif kind == "small":
        texts(root, 500, 5, 20 * KIB, 4)
    elif kind == "one":
        texts(root, 1, 1, 20 * KIB, 5)
    elif kind == "big":
        rng = random.Random(2)
        for i in range(3):
            write(os.path.join(root, "video", "clip%d.avi" % i), rng.randbytes(100 * KIB * KIB))
    elif kind == "mixed":
        rng = random.Random(3)
        vocab = words(rng)
        total = 1 << 30
        weights = [rng.paretovariate(1.5) for _ in range(2000)]
        scale = (total - 2000 * 4 * KIB) / sum(weights)
        sizes = [4 * KIB + int(w * scale) for w in weights]
        sizes[-1] += total - sum(sizes)
        for i, size in enumerate(sizes):
            folder = os.path.join(root, "unit%d" % (i % 10))
            if i % 2:
                write(os.path.join(folder, "media%04d.dat" % i), rng.randbytes(size))
            else:
                write(os.path.join(folder, "text%04d.txt" % i), text(rng, vocab, size))
    else:
        sys.exit("install_speed_payload.py: unknown kind " + kind)


if __name__ == "__main__":
    main()
