#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target: the project's fixtures that
the target reads, and hand-made inputs at the length limits of the readers
(tokens, labels, names, comments and lines just under and over 80, 256, 1024
and 5000 characters), which short seeds rarely reach.

usage: seeds.py SOURCE_DIR OUT_DIR
"""
import glob
import os
import sys

src, out = sys.argv[1], sys.argv[2]
fx = os.path.join(src, "tests", "fixtures")
demo = os.path.join(src, "data", "demo")

LIMITS = [79, 80, 81, 255, 256, 257, 1023, 1024, 1025, 4999, 5000, 5001]


def files(*patterns):
    got = []
    for p in patterns:
        got += sorted(f for f in glob.glob(p, recursive=True) if os.path.isfile(f))
    return got


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pad(prefix, n, fill="9", suffix=""):
    body = prefix + fill * max(0, n - len(prefix) - len(suffix)) + suffix
    return body[:n].encode() if len(body) > n else body.encode()


def long_lines(kind):
    """Inputs at each limit for a reader of the given kind."""
    seeds = []
    for n in LIMITS:
        if kind == "apt":
            seeds += [pad("GOTO/", n), pad("$$ ", n, "x"), pad("#L", n, "a") + b"\nGOTO/1",
                      pad("PPRINT ", n, "p"), pad("A", n, "B", "=1"), pad("GOTO/1,", n, ","),
                      pad("PARTNO '", n, "q", "'"), (pad("GOTO/1,$", 80, " ") + b"\n") * (n // 80 + 1)]
        elif kind == "macro":
            seeds += [pad("IF (", n, "1", ") THEN") + b"\nENDIF", pad("LOOP I=1,", n, "9") + b"\nENDLOOP",
                      pad("#", n, "L"), pad("WRITEF/'", n, "w", "'"), pad("A=", n, "1+"),
                      pad("JUMPTO/#", n, "L")]
        elif kind == "expr":
            seeds += [pad("A=", n, "1+", "1"), pad("(", n, "(", ")"), pad("'", n, "s", "'"),
                      pad("X[", n, "9", "]=1"), pad("FORMAT(1,", n, "9", ")"), pad("B]=", n, "2")]
        elif kind == "grammar":
            seeds += [pad("GOTO ", n, "9"), pad("", n, "W") + b" 5000", pad("GOTO ", 20, " ") + pad("", n, "M")]
        elif kind == "def":
            seeds += [pad("", n, "K") + b" = 1", pad("DATA = ", n, "d"), pad("SIMUL = ", n, "s"),
                      pad("AXE X ", n, "1 ")]
        elif kind == "cnf":
            seeds += [pad("FICHIER=", n, "f"), pad("TOLERANCE=", n, "9"), pad("MACHINAME=", n, "m"),
                      pad("TRAJ=", n, "1")]
        elif kind == "text":
            seeds += [pad("", n, "t"), pad("", n, "t") + b"\r\n" + pad("", n, "u") + b"\n" + pad("", n, "v"),
                      pad("N10 G1 X", n, "1"), pad("(", n, "c", ")")]
    return seeds


def with_choices(data_list, choices):
    return [bytes([c]) + d for d in data_list for c in choices]


targets = {
    "grammar": with_choices([read(f) for f in files(fx + "/grammar/*", fx + "/machines/grammar",
                                                     fx + "/machines/major", fx + "/machines/minor")]
                            + long_lines("grammar"), [0, 1, 2]),
    "macro": [read(f) for f in files(fx + "/macro/macro/*", fx + "/macro/machine/*", fx + "/macro/macgen/*",
                                     fx + "/machines/macro/*", fx + "/run/macro/*", demo + "/macro/*")]
             + long_lines("macro"),
    "apt": with_choices([read(f) for f in files(fx + "/apt/*.apt", fx + "/run/apt/*.apt", demo + "/apt/*.apt",
                                                fx + "/tfile/part.apt", fx + "/batch/*.apt")]
                        + long_lines("apt"), [0, 1, 2, 3, 4]),
    "expr": [b"A=1\nB=A*2+3\nC='X'+FORMAT(1,B)\nD=SQRT(-4)\nE=MODULO(7,0)\nX[0]=5\nB]=2\n"
             b"P=POINT/1,2,3\nA * 2 + B / 3 > C\n((1+2)*3)\n"] + long_lines("expr"),
    "format": [bytes([s, z, d, p, k, dec]) + v for s in (0, 1) for z in (0, 1, 2) for d in (3, 5)
               for p in (0, 1, 3, 5, 6) for k in (0, 1) for dec in (2, 5)
               for v in (b"\x00\x00\xc0\x3f" + b"1.5", b"\x00\x00\x80\xbf" + b"-0001")][:200],
    "startdef": [read(f) for f in files(fx + "/startdef/*.def", demo + "/korvel.def")] + long_lines("def"),
    "cnf": [read(f) for f in files(demo + "/config/*.cnf")] + long_lines("cnf"),
    "machine": with_choices([read(f) for f in files(fx + "/machines/*.def", demo + "/machine/data")]
                            + long_lines("def"), [0, 1, 2, 3])
               + with_choices([read(f) for f in files(fx + "/machines/control_*", demo + "/control")]
                              + long_lines("def"), [4, 5, 6, 7]),
    "tfile": [read(f) for f in files(fx + "/tfile/*")] + long_lines("text"),
    "model": with_choices([read(f) for f in files(fx + "/stl/*.stl", demo + "/model/*.stl",
                                                  demo + "/machine/*.stl")], [0, 1])
             + with_choices([b"0 0\n10 0\n10 5\n0 5\n", b"1e1 5\n3\t4\n0 0\n"], [2])
             + with_choices([read(f) for f in files(demo + "/config/*.cnf")]
                            + [b"BOITEm= 0 0 0 0\nBOITEM= 0 10 10 10\nSOLID= 0\nPOSELEM= 0 1 2 3 4 5 6\n"
                               b"TUBE= 1 10 20 0 50 1\nSOLID= 1\nVISELEM= 0 6 1 2 3 4 5 6\n"
                               b"NOLAYER= 9 999\nMODEL= -4\n"], [3]),
}

targets["iso"] = ([read(f) for f in files(fx + "/demo/*.nc", fx + "/tfile/tape.nc")]
                  + [b"%\nN10 G0 X1 Y2 Z3\nN20 G1 X[2+3] F100\nN30 G2 X0 Y0 I1 J0\n/N40 M3 S1000\n"
                     b"(COMMENT)\nN50 G91 C10\nM30\n%\n"] + long_lines("text"))
targets["iges"] = [read(f) for f in files(demo + "/model/*.igs", fx + "/fuzz/iges/*")]
targets["tools"] = with_choices([read(f) for f in files(demo + "/outil/*.lib")] + long_lines("def"), [0]) \
                   + with_choices([read(f) for f in files(demo + "/outil/*.hol")] + long_lines("def"), [1])

CL_TYPES = ["cadds", "catia", "ibm", "ptc", "goelan", "ctrldata", "gnc", "ug", "cdm300", "nclcam"]
targets["clfile"] = [bytes([i]) + read(f) for i, t in enumerate(CL_TYPES)
                     for f in files(fx + "/clfile/demo_%s*.cl" % t)] \
                    + with_choices([read(f) for f in files(fx + "/clfile/features.cl", fx + "/clfile/ptc_circle.cl")],
                                   [2, 3]) \
                    + with_choices([read(fx + "/clfile/cadds_circle.cl")], [0])

def material_file():
    """A stock of one tile: a 10 x 10 window, two pixels of one interval."""
    import struct
    b = b"KORVEL WINDOWS 30" + b" " * 13
    b += struct.pack("<B3x9f4f", 1, 1, 0, 0, 0, -1, 0, 0, 0, 1, 10.0, 0.5, 100.5, 0.0)
    b += struct.pack("<4i2fi", 1, 1, 10, 10, -200.0, 0.0, 4)
    tile = struct.pack("<BB2x2i2f", 1, 0, 0, 0, -200.0, 0.0)
    for row in range(30):
        heads = [-1] * 30
        if row == 0:
            heads[0], heads[1] = 0, 2
        tile += struct.pack("<B3x2f30i", 1 if row == 0 else 0, -200.0, 0.0, *heads)
    b += tile
    for depth, nxt in ((0.0, 1), (-200.0, -1), (0.0, 3), (-150.0, -1)):
        b += struct.pack("<fIiBB2x", depth, 0xFFFFFFFF, nxt, 3, 64)
    return b


targets["material"] = with_choices([material_file()] + [read(f) for f in files(fx + "/fuzz/material/*")],
                                   [0]) \
    + with_choices([b"ALERTE= 1 0 1 1 2.5\nUSINESCALE= 2 0 1\nUSINECART= 0.1 0.5\n"
                    b"USINECRANS= 1 10.0\nUSINECRANT= 1 0.5 100.5 0\nUSINECRANX= 1 1 0 0\n"
                    b"USINECRANY= 1 0 -1 0\nUSINECRANZ= 1 0 0 1\nUSINEDIM= 1 100 100\n"
                    b"USINESCL= 1 1 \nUSINEBRUT= 1 \nUSINETRAJ= 1 0 2\n"], [1])

for name, seeds in targets.items():
    d = os.path.join(out, name)
    os.makedirs(d, exist_ok=True)
    for i, s in enumerate(seeds):
        with open(os.path.join(d, "seed-%04d" % i), "wb") as f:
            f.write(s)
    print("%-10s %4d seeds" % (name, len(seeds)))
