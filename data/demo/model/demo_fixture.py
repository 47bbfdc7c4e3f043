#!/usr/bin/env python3
"""Writes demo_fixture.igs beside this script: a fixture plate as a CAD
system would export it in IGES, millimetres, CR LF line ends:
- the plate's top (120 x 80 at z = 20), a bicubic B-spline surface trimmed by
  its outline and two bolt holes of radius 8 (144 with 142 boundaries given
  in the parameter plane and in the model);
- a boss on the plate, a cylinder of radius 10 and height 15 about (60, 40)
  (a surface of revolution, 120);
- the four sides of the plate, ruled surfaces (118) between lines;
- everything gathered in an associativity group (402 form 7).
Six faces in all.

usage: demo_fixture.py
"""
import math
import os


def num(v):
    s = repr(float(v))
    return s


class Iges:
    def __init__(self):
        self.entries = []  # (type, params, form, sub, matrix)

    def add(self, t, params, form=0, sub=0, matrix=0):
        self.entries.append((t, params, form, sub, matrix))
        return len(self.entries) * 2 - 1

    def reals(self, t, vals, form=0, sub=0, matrix=0):
        return self.add(t, ",".join(num(v) for v in vals), form, sub, matrix)

    def ints(self, t, vals, form=0, sub=0):
        return self.add(t, ",".join(str(v) for v in vals), form, sub)

    def line(self, a, b, sub=1):
        return self.reals(110, list(a) + list(b), sub=sub)

    def bspline(self, p, knots, poles, sub=1):
        n = len(poles)
        v = [n - 1, p, 0, 0, 1, 0] + knots + [w for (_, _, _, w) in poles]
        for (x, y, z, _) in poles:
            v += [x, y, z]
        v += [knots[p], knots[-1 - p], 0, 0, 1]
        return self.add(126, ",".join(str(x) if isinstance(x, int) else num(x) for x in v), sub=sub)

    def text(self, eol="\r\n"):
        def rec(data, letter, seq):
            return data[:72].ljust(72) + "%s%7d" % (letter, seq)

        out = [rec("korvel demo fixture plate", "S", 1)]
        glob = ("1H,,1H;,4HDEMO,17Hdemo_fixture.igs,6Hkorvel,3H1.0,32,38,6,308,15,4HDEMO,1.,2,2HMM,1,"
                "0.5,15H20261216.100000,0.001,200.,6Hkorvel,6Hkorvel,11,0,15H20261216.100000;")
        gl = [glob[i:i + 72] for i in range(0, len(glob), 72)]
        out += [rec(g, "G", i + 1) for i, g in enumerate(gl)]
        plines, first, count = [], [], []
        for i, (t, params, form, sub, matrix) in enumerate(self.entries):
            s = "%d,%s;" % (t, params)
            first.append(len(plines) + 1)
            line = ""
            for tok in s.replace(",", ",\0").replace(";", ";\0").split("\0"):
                if not tok:
                    continue
                if len(line) + len(tok) > 64:
                    plines.append((line, i))
                    line = ""
                line += tok
            if line:
                plines.append((line, i))
            count.append(len(plines) + 1 - first[-1])
        for i, (t, params, form, sub, matrix) in enumerate(self.entries):
            f = lambda v: "%8d" % v
            r1 = f(t) + f(first[i]) + f(0) + f(1) + f(0) + f(0) + f(matrix) + f(0) + "%02d%02d0000" % (0, sub)
            r2 = f(t) + f(0) + f(0) + f(count[i]) + f(form) + f(0) + f(0) + f(0) + f(0)
            out.append(rec(r1, "D", 2 * i + 1))
            out.append(rec(r2, "D", 2 * i + 2))
        for j, (l, i) in enumerate(plines):
            out.append(rec(l.ljust(64) + "%8d" % (2 * i + 1), "P", j + 1))
        out.append(rec("S%7dG%7dD%7dP%7d" % (1, len(gl), 2 * len(self.entries), len(plines)), "T", 1))
        return eol.join(out) + eol


def clamped(n, p):
    return [0.0] * (p + 1) + [i / (n - p) for i in range(1, n - p)] + [1.0] * (p + 1)


def greville(k, p):
    n = len(k) - p - 1
    return [sum(k[i + 1:i + p + 1]) / p for i in range(n)]


def circle(f, cx, cy, r, z):
    xy = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0)]
    poles = [(cx + r * a, cy + r * b, z, math.sqrt(0.5) if j % 2 else 1.0) for j, (a, b) in enumerate(xy)]
    return f.bspline(2, [0, 0, 0, .25, .25, .5, .5, .75, .75, 1, 1, 1], poles)


def main():
    f = Iges()
    W, H, Z = 120.0, 80.0, 20.0
    k = clamped(6, 3)
    g = greville(k, 3)
    poles = [(W * g[i], H * g[j], Z, 1.0) for j in range(6) for i in range(6)]
    v = [5, 5, 3, 3, 0, 0, 1, 0, 0] + k + k + [1.0] * 36
    for (x, y, z, _) in poles:
        v += [x, y, z]
    v += [0, 1, 0, 1]
    surf = f.add(128, ",".join(num(x) for x in v), sub=1)
    # Outline: uv square and the model rectangle, each a composite of four.
    corners = [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)]
    uv = f.ints(102, [4] + [f.bspline(1, [0, 0, 1, 1], [(a[0], a[1], 0, 1), (b[0], b[1], 0, 1)])
                            for a, b in zip(corners, corners[1:])], sub=1)
    model = f.ints(102, [4] + [f.line((W * a[0], H * a[1], Z), (W * b[0], H * b[1], Z))
                               for a, b in zip(corners, corners[1:])], sub=1)
    outer = f.ints(142, [1, surf, uv, model, 1], sub=1)
    holes = []
    for (x, y) in ((20.0, 20.0), (100.0, 60.0)):
        # The hole of radius 8 is an ellipse in the parameter plane (W != H).
        xy = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0)]
        pl = [(x / W + 8 / W * a, y / H + 8 / H * b, 0, math.sqrt(0.5) if j % 2 else 1.0)
              for j, (a, b) in enumerate(xy)]
        c_uv = f.bspline(2, [0, 0, 0, .25, .25, .5, .5, .75, .75, 1, 1, 1], pl)
        c_m = circle(f, x, y, 8.0, Z)
        holes.append(f.ints(142, [1, surf, c_uv, c_m, 1], sub=1))
    top = f.ints(144, [surf, 1, len(holes), outer] + holes, sub=1)
    # The boss.
    axis = f.line((60.0, 40.0, 0.0), (60.0, 40.0, 1.0))
    gen = f.line((70.0, 40.0, Z), (70.0, 40.0, Z + 15.0))
    boss = f.add(120, "%d,%d,0.,%s" % (axis, gen, num(2 * math.pi)), sub=1)
    # The sides.
    sides = []
    for a, b in zip(corners, corners[1:]):
        low = f.line((W * a[0], H * a[1], 0.0), (W * b[0], H * b[1], 0.0))
        high = f.line((W * a[0], H * a[1], Z), (W * b[0], H * b[1], Z))
        sides.append(f.ints(118, [low, high, 0, 0], sub=1))
    f.ints(402, [2 + len(sides), top, boss] + sides, form=7)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_fixture.igs")
    with open(path, "w", newline="") as out:
        out.write(f.text())


main()
