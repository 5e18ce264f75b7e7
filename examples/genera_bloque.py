#!/usr/bin/env python3
"""Synthetic aerial block with known truth, written in our input formats.

Three strips of eight photographs (60 % forward, 30 % side overlap) of a frame
camera (100.5 mm, 11000 x 7500 pixels of 9 um, radial and decentering
distortion) over gently rolling ground; tie points on a grid, control and check
points, GPS/INS observations per strip with a constant shift and a linear drift.
Measurements carry Gaussian noise of chosen size. Writes into the output folder:

  bloque.fot   photographs and image measurements (marked, pixels)
  bloque.int   camera file
  bloque.apr   approximate values (plain columns: truth + perturbations)
  bloque.apy   control and check points (plain columns)
  bloque.gps   GPS/INS observations (marked, one set per strip)
  verdad.txt   the true centres, angles and points
  bloque.ini   the job for `belvane adjust`

Usage: genera_bloque.py [--semilla N] [--ruido-px S] [salida]   (python3 stdlib only)
Formats: docs/formats/. Angles in gon. Rotation R = Rz(kappa) Ry(phi) Rx(omega),
ground to image: image vector = R (X - X0); a measurement is (x, y, -c).
"""
import argparse
import math
import os
import random

C = 100.5                 # principal distance, mm
PIXEL = 0.009             # mm
NCOL, NFIL = 11000, 7500  # sensor, pixels
XP, YP = 0.004, -0.006    # principal point, mm
RADIO = 60.0              # normalising radius of the distortion terms, mm
K = (-2.0e-4, 5.0e-5, 0.0)
P = (3.0e-6, -2.0e-6)
ALTURA = 1000.0           # flying height above the reference plane, m
Z0 = 300.0
GON = math.pi / 200.0


def terreno(x, y):
    return Z0 + 15.0 * math.sin(x / 700.0) + 10.0 * math.cos(y / 500.0)


def matriz(w, f, k):
    sw, cw, sp, cp, sk, ck = math.sin(w), math.cos(w), math.sin(f), math.cos(f), math.sin(k), math.cos(k)
    return [cp * ck, sw * sp * ck - cw * sk, sw * sk + cw * sp * ck,
            cp * sk, sw * sp * sk + cw * ck, cw * sp * sk - sw * ck,
            -sp, sw * cp, cw * cp]


def correccion(x, y):
    """Distortion corrections at measured photo coordinates (reduced to the principal point)."""
    u, v = x / RADIO, y / RADIO
    r2 = u * u + v * v
    rad = r2 * (K[0] + r2 * (K[1] + r2 * K[2]))
    dx = u * rad + P[0] * (r2 + 2 * u * u) + 2 * P[1] * u * v
    dy = v * rad + P[1] * (r2 + 2 * v * v) + 2 * P[0] * u * v
    return RADIO * dx, RADIO * dy


def proyecta(centro, R, X):
    d = [X[i] - centro[i] for i in range(3)]
    q = [sum(R[3 * i + j] * d[j] for j in range(3)) for i in range(3)]
    if q[2] >= 0:
        return None
    x, y = -C * q[0] / q[2], -C * q[1] / q[2]
    # measured = true + correction(measured): fixed-point iteration
    mx, my = x, y
    for _ in range(20):
        dx, dy = correccion(mx, my)
        mx, my = x + dx, y + dy
    return mx + XP, my + YP


def a_pixel(x, y):
    # inverse of x = -NCOL*p/2 + p*u ; y = NFIL*p/2 - p*v
    return (x + NCOL * PIXEL / 2) / PIXEL, (NFIL * PIXEL / 2 - y) / PIXEL


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("salida", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "bloque"))
    ap.add_argument("--semilla", type=int, default=20261227)
    ap.add_argument("--ruido-px", type=float, default=0.3)
    ap.add_argument("--pasadas", type=int, default=3)
    ap.add_argument("--fotos", type=int, default=8)
    a = ap.parse_args()
    rnd = random.Random(a.semilla)
    os.makedirs(a.salida, exist_ok=True)

    escala = ALTURA / C
    largo = NCOL * PIXEL * escala  # along-track footprint, m (image x along the flight)
    ancho = NFIL * PIXEL * escala
    base = 0.4 * largo
    separacion = 0.7 * ancho

    fotos = []
    for s in range(a.pasadas):
        sentido = 1 if s % 2 == 0 else -1
        for i in range(a.fotos):
            j = i if sentido == 1 else a.fotos - 1 - i
            X0 = 500000.0 + j * base + rnd.gauss(0, 5)
            Y0 = 4100000.0 + s * separacion + rnd.gauss(0, 5)
            Z = Z0 + ALTURA + rnd.gauss(0, 3)
            w, f = rnd.gauss(0, 0.3) * GON, rnd.gauss(0, 0.3) * GON
            k = (0.0 if sentido == 1 else 200.0 * GON) + rnd.gauss(0, 0.5) * GON
            fotos.append({"nombre": "%d%03d" % (s + 1, i + 1), "centro": (X0, Y0, Z), "ang": (w, f, k),
                          "R": matriz(w, f, k), "pasada": s, "t": 1000.0 * s + 10.0 * i})

    # Tie points on a grid over the block.
    puntos = []
    paso = base / 3
    xs = 500000.0 - 0.3 * largo
    ys = 4100000.0 - 0.3 * ancho
    n = 0
    y = ys
    while y < 4100000.0 + (a.pasadas - 1) * separacion + 0.3 * ancho:
        x = xs
        while x < 500000.0 + (a.fotos - 1) * base + 0.3 * largo:
            n += 1
            px, py = x + rnd.uniform(-0.2, 0.2) * paso, y + rnd.uniform(-0.2, 0.2) * paso
            puntos.append({"nombre": str(n), "X": (px, py, terreno(px, py))})
            x += paso
        y += paso

    medidas = {}
    for f in fotos:
        lista = []
        for p in puntos:
            m = proyecta(f["centro"], f["R"], p["X"])
            if m is None:
                continue
            u, v = a_pixel(*m)
            if 50 <= u <= NCOL - 50 and 50 <= v <= NFIL - 50:
                lista.append((p["nombre"], u + rnd.gauss(0, a.ruido_px), v + rnd.gauss(0, a.ruido_px)))
        medidas[f["nombre"]] = lista
    vistos = {}
    for lista in medidas.values():
        for nombre, _, _ in lista:
            vistos[nombre] = vistos.get(nombre, 0) + 1
    puntos = [p for p in puntos if vistos.get(p["nombre"], 0) >= 2]
    validos = {p["nombre"] for p in puntos}
    for k in medidas:
        medidas[k] = [m for m in medidas[k] if m[0] in validos]

    # Control: points nearest the block's corners and edge midpoints; checks inside.
    def cerca(x, y):
        return min(puntos, key=lambda p: (p["X"][0] - x) ** 2 + (p["X"][1] - y) ** 2)
    x0, x1 = 500000.0, 500000.0 + (a.fotos - 1) * base
    y0, y1 = 4100000.0, 4100000.0 + (a.pasadas - 1) * separacion
    control = {}
    for (x, y) in [(x0, y0), (x1, y0), (x0, y1), (x1, y1), ((x0 + x1) / 2, y0), ((x0 + x1) / 2, y1),
                   (x0, (y0 + y1) / 2), (x1, (y0 + y1) / 2)]:
        control[cerca(x, y)["nombre"]] = "XYZ"
    for (x, y) in [(x0 + (x1 - x0) * 0.3, (y0 + y1) / 2), (x0 + (x1 - x0) * 0.7, (y0 + y1) / 2),
                   ((x0 + x1) / 2, y0 + (y1 - y0) * 0.25), ((x0 + x1) / 2, y0 + (y1 - y0) * 0.75)]:
        nombre = cerca(x, y)["nombre"]
        control.setdefault(nombre, "xyz")

    d = a.salida
    with open(os.path.join(d, "bloque.fot"), "w") as fo:
        fo.write("# Photographs of the sample block: measurements in pixels (see bloque.int)\n")
        fo.write("-c %.4f\n" % C)
        for f in fotos:
            fo.write("-f %s\n" % f["nombre"])
            for nombre, u, v in medidas[f["nombre"]]:
                fo.write("%-6s %10.2f %10.2f\n" % (nombre, u, v))
    with open(os.path.join(d, "bloque.int"), "w") as fo:
        fo.write("-camara\n# Frame camera of the sample block\n")
        fo.write("c %.4f\npp %.4f %.4f\npixel %.4f %d %d\n" % (C, XP, YP, PIXEL, NCOL, NFIL))
        fo.write("area 0 %d 0 %d\nradio %.1f\n" % (NCOL, NFIL, RADIO))
        fo.write("k %.6e %.6e %.6e\np %.6e %.6e\n" % (K + P))
    with open(os.path.join(d, "bloque.apr"), "w") as fo:
        fo.write("# Approximate values of the sample block (plain columns), angles in gon\n-uni gon\n")
        for f in fotos:
            c = f["centro"]
            w, fi, k = (v / GON for v in f["ang"])
            fo.write("%s %.3f %.3f %.3f %.4f %.4f %.4f\n" % (
                f["nombre"], c[0] + rnd.gauss(0, 5), c[1] + rnd.gauss(0, 5), c[2] + rnd.gauss(0, 5),
                w + rnd.gauss(0, 0.5), fi + rnd.gauss(0, 0.5), k + rnd.gauss(0, 0.5)))
        for p in puntos:
            X = p["X"]
            fo.write("%s %.3f %.3f %.3f\n" % (p["nombre"], X[0] + rnd.gauss(0, 2), X[1] + rnd.gauss(0, 2),
                                              X[2] + rnd.gauss(0, 2)))
    with open(os.path.join(d, "bloque.apy"), "w") as fo:
        fo.write("# Control (XYZ) and check (xyz) points of the sample block, 1 cm / 2 cm\n")
        for p in puntos:
            if p["nombre"] in control:
                X = p["X"]
                fo.write("%s %.3f %.3f %.3f %s 0.01 0.01 0.02\n" % (
                    p["nombre"], X[0] + rnd.gauss(0, 0.01), X[1] + rnd.gauss(0, 0.01), X[2] + rnd.gauss(0, 0.02),
                    control[p["nombre"]]))
    with open(os.path.join(d, "bloque.gps"), "w") as fo:
        fo.write("# GPS/INS of the sample block: per strip a shift of a few dm and a drift\n-uni gon\n")
        for s in range(a.pasadas):
            fo.write("-conjunto P%d gps 1 ins 1 grupogps %d grupoins %d offset 0 0 0\n" % (s + 1, s, s))
            despl = (rnd.gauss(0, 0.3), rnd.gauss(0, 0.3), rnd.gauss(0, 0.3))
            for f in fotos:
                if f["pasada"] != s:
                    continue
                c = f["centro"]
                g = [c[i] + despl[i] + rnd.gauss(0, 0.05) for i in range(3)]
                w, fi, k = (v / GON + rnd.gauss(0, 0.003) for v in f["ang"])
                fo.write("%s %.3f %.3f %.3f %.3f %.5f %.5f %.5f\n" % (f["nombre"], f["t"], g[0], g[1], g[2], w, fi, k))
    with open(os.path.join(d, "verdad.txt"), "w") as fo:
        fo.write("# True values of the sample block: centres X Y Z omega phi kappa (gon), then points X Y Z\n")
        for f in fotos:
            c = f["centro"]
            fo.write("%s %.4f %.4f %.4f %.6f %.6f %.6f\n" % ((f["nombre"],) + c + tuple(v / GON for v in f["ang"])))
        for p in puntos:
            fo.write("%s %.4f %.4f %.4f\n" % ((p["nombre"],) + p["X"]))
    with open(os.path.join(d, "bloque.ini"), "w") as fo:
        fo.write("# Job of the sample block for `belvane adjust` (paths relative to this file)\n"
                 "fotogramas = bloque.fot\ncamara = bloque.int\naproximados = bloque.apr\n"
                 "apoyo = bloque.apy\ngps = bloque.gps\nunidad_angular = gon\n"
                 "sigma_foto = 0.003\nsigma_apoyo_planimetrico = 0.01\nsigma_apoyo_altimetrico = 0.02\n"
                 "sigma_gps_planimetrico = 0.05\nsigma_gps_altimetrico = 0.05\n"
                 "sigma_ins_omega_phi = 0.003\nsigma_ins_kappa = 0.005\n")
    print("%d photographs, %d points, %d control/check points" % (len(fotos), len(puntos), len(control)))


if __name__ == "__main__":
    main()
