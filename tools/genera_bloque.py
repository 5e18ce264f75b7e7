#!/usr/bin/env python3
"""Synthetic aerial block with known truth, written in our input formats.

Strips of photographs (60 % forward, 30 % side overlap) of a frame camera
(100.5 mm, 11000 x 7500 pixels of 9 um, radial and decentering distortion) over
gently rolling ground; tie points on a grid, control and check points, GPS/INS
observations per strip. Measurements carry Gaussian noise of chosen size.
Without options it writes the sample block of examples/bloque/ (3 strips of 8).

Writes into the output folder:

  bloque.fot   photographs and image measurements (marked, pixels or mm)
  bloque.int   camera file
  bloque.apr   approximate values (plain columns: truth + perturbations)
  bloque.apy   control and check points (plain columns)
  bloque.gps   GPS/INS observations (marked, one set per strip; none with --sin-gps)
  verdad.txt   the true centres, angles and points; further sections for the
               GPS/INS set parameters, the planted image distortion and the
               planted gross errors when those are simulated (format below)
  bloque.ini   the job for `belvane adjust`

Options for the adjustment's checks and benchmarks (each off by default):
  --pasadas N --fotos M     N strips of M photographs (sizes up to 40,000 and more)
  --densidad D              tie-point spacing = base / D (3 by default, ~40-50 rays a photograph)
  --tipo-gps T, --tipo-ins T  GPS/INS observation types 0, 1, 2 of every set
  --deriva-gps S            GPS drift per strip, N(0, S) m per time unit per component
  --montaje K               INS mounting: kappa K gon (100 = quarter turn) and small tilts
  --deriva-ins S            INS drift per strip, N(0, S) rad per time unit per component
  --brazo EX,EY,EZ          antenna offset (lever arm) in the image frame, m
  --sin-gps                 no GPS/INS file
  --autocal                 plant an image distortion the camera file does not know
  --groseros F              gross errors in the fraction F of the image measurements
  --apoyo-cada K            control points every K bases around the block's edge too
  --milimetros              measurements in photo millimetres instead of pixels
  --sin-distorsion          a camera without distortion terms
  --apoyo-ponderado         the job weights the control coordinates (noise of 1/1/2 cm)

Truth file: '#' lines are comments. Lines of 7 fields are centres
(name X Y Z omega phi kappa, gon), lines of 4 fields points (name X Y Z). Then,
when simulated, marked sections:
  -conjuntos     name gps_type ins_type t_ref sX sY sZ dX dY dZ  m1..m9  iX iY iZ  eX eY eZ
                 shift at the reference time t_ref (mean of the set's times), GPS drift per
                 time unit, mounting matrix (row-major, camera -> sensor), INS drift (Cayley
                 vector per time unit), lever arm
  -autocal       radius K1 K2 P1 P2 (the planted distortion, photo units, normalised by radius)
                 followed by lines "x y dx dy": the distortion on a 9 x 7 grid of the image
  -groseros      photograph point du dv: the error added to a measurement (measurement units)

Model: rotation R = Rz(kappa) Ry(phi) Rx(omega), ground to image: image vector =
R (X - X0); a measurement is (x, y, -c). Antenna A = X0 + R^T e + s + (t - t_ref) d.
Attitude observed R_I = E((t - t_ref) i) M R, E the Cayley rotation of a vector.
The planted distortion d(x, y) is added to the ideal photo coordinates (reduced to
the principal point) before the camera's own distortion and principal point, so
that a self-calibration should find d at the computed coordinates.

Usage: genera_bloque.py [options] [salida]   (python3 standard library only)
Formats: docs/formats/.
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
# Planted distortion (--autocal): Brown terms on the ideal coordinates, radius RADIO.
AUTOCAL = (2.5e-4, -8.0e-5, 4.0e-5, -3.0e-5)
SIGMA_GPS = 0.05          # m
SIGMA_INS = (0.003, 0.005)  # gon: omega/phi, kappa (--tipo/--montaje/--deriva runs)


def terreno(x, y):
    return Z0 + 15.0 * math.sin(x / 700.0) + 10.0 * math.cos(y / 500.0)


def matriz(w, f, k):
    sw, cw, sp, cp, sk, ck = math.sin(w), math.cos(w), math.sin(f), math.cos(f), math.sin(k), math.cos(k)
    return [cp * ck, sw * sp * ck - cw * sk, sw * sk + cw * sp * ck,
            cp * sk, sw * sp * sk + cw * ck, cw * sp * sk - sw * ck,
            -sp, sw * cp, cw * cp]


def angulos(R):
    """omega, phi, kappa (radians) of a rotation matrix of `matriz`'s convention."""
    return (math.atan2(R[7], R[8]), -math.asin(max(-1.0, min(1.0, R[6]))), math.atan2(R[3], R[0]))


def producto(A, B):
    return [sum(A[3 * i + k] * B[3 * k + j] for k in range(3)) for i in range(3) for j in range(3)]


def cayley(g):
    """Rotation of the Cayley vector g (2 tan(theta/2) times the axis): I + 2d[g]x + d[g]x^2."""
    gx, gy, gz = g
    d = 1.0 / ((gx * gx + gy * gy + gz * gz) / 2.0 + 2.0)
    return [1 - d * (gy * gy + gz * gz), d * gx * gy - 2 * d * gz, d * gx * gz + 2 * d * gy,
            d * gx * gy + 2 * d * gz, 1 - d * (gx * gx + gz * gz), d * gy * gz - 2 * d * gx,
            d * gx * gz - 2 * d * gy, d * gy * gz + 2 * d * gx, 1 - d * (gx * gx + gy * gy)]


def brown(x, y, radio, k1, k2, p1, p2):
    u, v = x / radio, y / radio
    r2 = u * u + v * v
    rad = r2 * (k1 + r2 * k2)
    return (radio * (u * rad + p1 * (r2 + 2 * u * u) + 2 * p2 * u * v),
            radio * (v * rad + p2 * (r2 + 2 * v * v) + 2 * p1 * u * v))


class Camara:
    def __init__(self, a):
        self.pixeles = not a.milimetros
        self.k = (0.0, 0.0, 0.0) if a.sin_distorsion else K
        self.p = (0.0, 0.0) if a.sin_distorsion else P
        self.autocal = a.autocal

    def correccion(self, x, y):
        """Distortion corrections at measured photo coordinates (reduced to the principal point)."""
        u, v = x / RADIO, y / RADIO
        r2 = u * u + v * v
        k, p = self.k, self.p
        rad = r2 * (k[0] + r2 * (k[1] + r2 * k[2]))
        dx = u * rad + p[0] * (r2 + 2 * u * u) + 2 * p[1] * u * v
        dy = v * rad + p[1] * (r2 + 2 * v * v) + 2 * p[0] * u * v
        return RADIO * dx, RADIO * dy

    def proyecta(self, centro, R, X):
        d = [X[i] - centro[i] for i in range(3)]
        q = [R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2] for i in range(3)]
        if q[2] >= 0:
            return None
        x, y = -C * q[0] / q[2], -C * q[1] / q[2]
        if self.autocal:
            dx, dy = brown(x, y, RADIO, *AUTOCAL)
            x, y = x + dx, y + dy
        # measured = true + correction(measured): fixed-point iteration (stops once it no longer moves)
        mx, my = x, y
        for _ in range(20):
            dx, dy = self.correccion(mx, my)
            nx, ny = x + dx, y + dy
            if nx == mx and ny == my:
                break
            mx, my = nx, ny
        return mx + XP, my + YP

    def medida(self, x, y):
        if not self.pixeles:
            return x, y
        # inverse of x = -NCOL*p/2 + p*u ; y = NFIL*p/2 - p*v
        return (x + NCOL * PIXEL / 2) / PIXEL, (NFIL * PIXEL / 2 - y) / PIXEL

    def dentro(self, u, v):
        if self.pixeles:
            return 50 <= u <= NCOL - 50 and 50 <= v <= NFIL - 50
        m = 50 * PIXEL
        return -NCOL * PIXEL / 2 + m <= u <= NCOL * PIXEL / 2 - m and -NFIL * PIXEL / 2 + m <= v <= NFIL * PIXEL / 2 - m

    def escala_ruido(self):
        return 1.0 if self.pixeles else PIXEL  # the noise option is in pixels either way


class Rejilla:
    """Points in square cells, so that a photograph looks only at the points under it."""

    def __init__(self, puntos, lado):
        self.lado = lado
        self.celdas = {}
        for i, p in enumerate(puntos):
            self.celdas.setdefault(self.celda(p["X"][0], p["X"][1]), []).append(i)

    def celda(self, x, y):
        return (int(math.floor(x / self.lado)), int(math.floor(y / self.lado)))

    def cerca_de(self, x, y, radio):
        """Indices of the points within the square of half-side `radio`, in list order."""
        (i0, j0), (i1, j1) = self.celda(x - radio, y - radio), self.celda(x + radio, y + radio)
        sel = []
        for i in range(i0, i1 + 1):
            for j in range(j0, j1 + 1):
                sel.extend(self.celdas.get((i, j), ()))
        sel.sort()
        return sel


def opciones():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("salida", nargs="?",
                    default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "bloque"))
    ap.add_argument("--semilla", type=int, default=20261227)
    ap.add_argument("--ruido-px", type=float, default=0.3)
    ap.add_argument("--pasadas", type=int, default=3)
    ap.add_argument("--fotos", type=int, default=8)
    ap.add_argument("--densidad", type=float, default=3.0)
    ap.add_argument("--tipo-gps", type=int, choices=(0, 1, 2), default=None)
    ap.add_argument("--tipo-ins", type=int, choices=(0, 1, 2), default=None)
    ap.add_argument("--deriva-gps", type=float, default=0.0)
    ap.add_argument("--montaje", type=float, default=None)
    ap.add_argument("--deriva-ins", type=float, default=0.0)
    ap.add_argument("--brazo", default=None)
    ap.add_argument("--sin-gps", action="store_true")
    ap.add_argument("--autocal", action="store_true")
    ap.add_argument("--groseros", type=float, default=0.0)
    ap.add_argument("--apoyo-cada", type=int, default=0)
    ap.add_argument("--milimetros", action="store_true")
    ap.add_argument("--sin-distorsion", action="store_true")
    ap.add_argument("--apoyo-ponderado", action="store_true")
    a = ap.parse_args()
    if a.pasadas < 1 or a.fotos < 2:
        ap.error("a block needs at least one strip of two photographs")
    if a.densidad <= 0 or a.ruido_px < 0 or a.deriva_gps < 0 or a.deriva_ins < 0:
        ap.error("density, noise and drifts must be positive")
    if not 0.0 <= a.groseros < 0.5:
        ap.error("--groseros is a fraction in [0, 0.5)")
    a.brazo_v = (0.0, 0.0, 0.0)
    if a.brazo is not None:
        try:
            a.brazo_v = tuple(float(v) for v in a.brazo.split(","))
        except ValueError:
            a.brazo_v = ()
        if len(a.brazo_v) != 3:
            ap.error("--brazo takes three numbers EX,EY,EZ")
    # The sample block's GPS/INS (type 1 each, a shift per strip, attitudes with angle noise)
    # unless a GPS/INS option asks for the fuller model.
    a.navegacion = any(v is not None for v in (a.tipo_gps, a.tipo_ins, a.montaje, a.brazo)) or \
        a.deriva_gps > 0 or a.deriva_ins > 0
    a.tipo_gps = 1 if a.tipo_gps is None else a.tipo_gps
    a.tipo_ins = 1 if a.tipo_ins is None else a.tipo_ins
    if a.deriva_gps > 0 and a.tipo_gps != 2:
        ap.error("--deriva-gps needs --tipo-gps 2")
    if a.deriva_ins > 0 and a.tipo_ins != 2:
        ap.error("--deriva-ins needs --tipo-ins 2")
    if a.montaje is not None and a.tipo_ins == 0:
        ap.error("--montaje needs --tipo-ins 1 or 2 (type 0 has no mounting)")
    return a


def main():
    a = opciones()
    rnd = random.Random(a.semilla)
    cam = Camara(a)
    os.makedirs(a.salida, exist_ok=True)

    escala = ALTURA / C
    largo = NCOL * PIXEL * escala  # along-track footprint, m (image x along the flight)
    ancho = NFIL * PIXEL * escala
    base = 0.4 * largo
    separacion = 0.7 * ancho
    ancho_nombre = max(3, len(str(a.fotos)))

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
            fotos.append({"nombre": "%d%0*d" % (s + 1, ancho_nombre, i + 1), "centro": (X0, Y0, Z),
                          "ang": (w, f, k), "R": matriz(w, f, k), "pasada": s, "t": 1000.0 * s + 10.0 * i})

    # Tie points on a grid over the block.
    puntos = []
    paso = base / a.densidad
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

    rejilla = Rejilla(puntos, max(paso, 50.0))
    alcance = 0.7 * math.hypot(largo, ancho) + 100.0  # ground radius that can reach the frame
    ruido = a.ruido_px * cam.escala_ruido()
    medidas = {}
    for f in fotos:
        lista = []
        c = f["centro"]
        for ip in rejilla.cerca_de(c[0], c[1], alcance):
            p = puntos[ip]
            m = cam.proyecta(c, f["R"], p["X"])
            if m is None:
                continue
            u, v = cam.medida(*m)
            if cam.dentro(u, v):
                lista.append((p["nombre"], u + rnd.gauss(0, ruido), v + rnd.gauss(0, ruido)))
        medidas[f["nombre"]] = lista
    vistos = {}
    for lista in medidas.values():
        for nombre, _, _ in lista:
            vistos[nombre] = vistos.get(nombre, 0) + 1
    puntos = [p for p in puntos if vistos.get(p["nombre"], 0) >= 2]
    validos = {p["nombre"] for p in puntos}
    for k in medidas:
        medidas[k] = [m for m in medidas[k] if m[0] in validos]
    rejilla = Rejilla(puntos, max(paso, 50.0))

    groseros = []
    if a.groseros > 0:
        rg = random.Random(a.semilla + 2)
        total = sum(len(l) for l in medidas.values())
        elegidos = set(rg.sample(range(total), int(round(a.groseros * total))))
        i = 0
        for f in fotos:
            lista = medidas[f["nombre"]]
            for j, (nombre, u, v) in enumerate(lista):
                if i in elegidos:
                    # 15 to 40 times the noise (of 0.3 pixels when the block has none), random direction
                    r = rg.uniform(15.0, 40.0) * (ruido if ruido > 0 else 0.3 * cam.escala_ruido())
                    t = rg.uniform(0.0, 2.0 * math.pi)
                    du, dv = r * math.cos(t), r * math.sin(t)
                    lista[j] = (nombre, u + du, v + dv)
                    groseros.append((f["nombre"], nombre, du, dv))
                i += 1

    # Control: points nearest the block's corners and edge midpoints (and every K bases around
    # the edge on request); checks inside.
    def cerca(x, y):
        sel = rejilla.cerca_de(x, y, 2.0 * paso)
        candidatos = [puntos[i] for i in sel] if sel else puntos
        return min(candidatos, key=lambda p: (p["X"][0] - x) ** 2 + (p["X"][1] - y) ** 2)
    x0, x1 = 500000.0, 500000.0 + (a.fotos - 1) * base
    y0, y1 = 4100000.0, 4100000.0 + (a.pasadas - 1) * separacion
    control = {}
    sitios = [(x0, y0), (x1, y0), (x0, y1), (x1, y1), ((x0 + x1) / 2, y0), ((x0 + x1) / 2, y1),
              (x0, (y0 + y1) / 2), (x1, (y0 + y1) / 2)]
    if a.apoyo_cada > 0:
        paso_apoyo = a.apoyo_cada * base
        nx = max(1, int(round((x1 - x0) / paso_apoyo)))
        ny = max(1, int(round((y1 - y0) / paso_apoyo)))
        for i in range(nx + 1):
            sitios += [(x0 + (x1 - x0) * i / nx, y0), (x0 + (x1 - x0) * i / nx, y1)]
        for j in range(ny + 1):
            sitios += [(x0, y0 + (y1 - y0) * j / ny), (x1, y0 + (y1 - y0) * j / ny)]
    for (x, y) in sitios:
        control[cerca(x, y)["nombre"]] = "XYZ"
    for (x, y) in [(x0 + (x1 - x0) * 0.3, (y0 + y1) / 2), (x0 + (x1 - x0) * 0.7, (y0 + y1) / 2),
                   ((x0 + x1) / 2, y0 + (y1 - y0) * 0.25), ((x0 + x1) / 2, y0 + (y1 - y0) * 0.75)]:
        nombre = cerca(x, y)["nombre"]
        control.setdefault(nombre, "xyz")

    d = a.salida
    unidad = "pixels (see bloque.int)" if cam.pixeles else "photo millimetres"
    with open(os.path.join(d, "bloque.fot"), "w") as fo:
        fo.write("# Photographs of the sample block: measurements in %s\n" % unidad)
        fo.write("-c %.4f\n" % C)
        formato = "%-6s %10.2f %10.2f\n" if cam.pixeles else "%-6s %10.5f %10.5f\n"
        for f in fotos:
            fo.write("-f %s\n" % f["nombre"])
            for nombre, u, v in medidas[f["nombre"]]:
                fo.write(formato % (nombre, u, v))
    with open(os.path.join(d, "bloque.int"), "w") as fo:
        fo.write("-camara\n# Frame camera of the sample block\n")
        fo.write("c %.4f\npp %.4f %.4f\n" % (C, XP, YP))
        if cam.pixeles:
            fo.write("pixel %.4f %d %d\narea 0 %d 0 %d\n" % (PIXEL, NCOL, NFIL, NCOL, NFIL))
        else:
            fo.write("area %.4f %.4f %.4f %.4f\n" % (-NCOL * PIXEL / 2, NCOL * PIXEL / 2,
                                                     -NFIL * PIXEL / 2, NFIL * PIXEL / 2))
        fo.write("radio %.1f\n" % RADIO)
        if not a.sin_distorsion:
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
    conjuntos = []
    if not a.sin_gps:
        if a.navegacion:
            conjuntos = escribe_navegacion(a, fotos, os.path.join(d, "bloque.gps"))
        else:
            escribe_gps_muestra(a, rnd, fotos, os.path.join(d, "bloque.gps"))
    with open(os.path.join(d, "verdad.txt"), "w") as fo:
        fo.write("# True values of the sample block: centres X Y Z omega phi kappa (gon), then points X Y Z\n")
        for f in fotos:
            c = f["centro"]
            fo.write("%s %.4f %.4f %.4f %.6f %.6f %.6f\n" % ((f["nombre"],) + c + tuple(v / GON for v in f["ang"])))
        for p in puntos:
            fo.write("%s %.4f %.4f %.4f\n" % ((p["nombre"],) + p["X"]))
        if conjuntos:
            fo.write("-conjuntos\n")
            for c in conjuntos:
                fo.write(" ".join([c[0], str(c[1]), str(c[2])] + ["%.17g" % v for v in c[3:]]) + "\n")
        if a.autocal:
            fo.write("-autocal\n%.1f %.6e %.6e %.6e %.6e\n" % ((RADIO,) + AUTOCAL))
            for j in range(7):
                for i in range(9):
                    x = -NCOL * PIXEL / 2 + NCOL * PIXEL * i / 8
                    y = -NFIL * PIXEL / 2 + NFIL * PIXEL * j / 6
                    fo.write("%.4f %.4f %.9f %.9f\n" % ((x, y) + brown(x, y, RADIO, *AUTOCAL)))
        if groseros:
            fo.write("-groseros\n")
            for g in groseros:
                fo.write("%s %s %.4f %.4f\n" % g)
    escribe_trabajo(a, cam, os.path.join(d, "bloque.ini"))
    print("%d photographs, %d points, %d control/check points, %d image measurements" % (
        len(fotos), len(puntos), len(control), sum(len(l) for l in medidas.values())))


def escribe_gps_muestra(a, rnd, fotos, ruta):
    with open(ruta, "w") as fo:
        fo.write("# GPS/INS of the sample block: per strip a shift of a few dm\n-uni gon\n")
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


def escribe_navegacion(a, fotos, ruta):
    """GPS/INS sets of the chosen types, one per strip; returns their true parameters."""
    rn = random.Random(a.semilla + 1)
    e = a.brazo_v
    if a.montaje is None:
        M = [1.0, 0, 0, 0, 1.0, 0, 0, 0, 1.0]
    else:
        M = matriz(rn.gauss(0, 0.2) * GON, rn.gauss(0, 0.2) * GON, (a.montaje + rn.gauss(0, 0.2)) * GON)
    if a.tipo_ins == 0:
        M = [1.0, 0, 0, 0, 1.0, 0, 0, 0, 1.0]
    sw, sk = SIGMA_INS[0] * GON, SIGMA_INS[1] * GON
    conjuntos = []
    with open(ruta, "w") as fo:
        fo.write("# GPS/INS of the simulated block: one set per strip, GPS type %d, INS type %d\n-uni gon\n" % (
            a.tipo_gps, a.tipo_ins))
        for s in range(a.pasadas):
            mias = [f for f in fotos if f["pasada"] == s]
            t_ref = sum(f["t"] for f in mias) / len(mias)
            despl = [rn.gauss(0, 0.3) for _ in range(3)] if a.tipo_gps >= 1 else [0.0] * 3
            deriva = [rn.gauss(0, a.deriva_gps) for _ in range(3)] if a.tipo_gps == 2 else [0.0] * 3
            deriva_ins = [rn.gauss(0, a.deriva_ins) for _ in range(3)] if a.tipo_ins == 2 else [0.0] * 3
            fo.write("-conjunto P%d gps %d ins %d grupogps %d grupoins %d offset %.17g %.17g %.17g\n" % (
                (s + 1, a.tipo_gps, a.tipo_ins, s, s) + e))
            for f in mias:
                c, R, dt = f["centro"], f["R"], f["t"] - t_ref
                brazo = [R[i] * e[0] + R[3 + i] * e[1] + R[6 + i] * e[2] for i in range(3)]  # R^T e
                g = [c[i] + brazo[i] + despl[i] + dt * deriva[i] + rn.gauss(0, SIGMA_GPS) for i in range(3)]
                RI = producto(producto(cayley([dt * v for v in deriva_ins]), M), R)
                ruido = cayley([2 * math.tan(rn.gauss(0, sw) / 2), 2 * math.tan(rn.gauss(0, sw) / 2),
                                2 * math.tan(rn.gauss(0, sk) / 2)])
                w, fi, k = (v / GON for v in angulos(producto(ruido, RI)))
                fo.write("%s %.3f %.4f %.4f %.4f %.7f %.7f %.7f\n" % (f["nombre"], f["t"], g[0], g[1], g[2], w, fi, k))
            conjuntos.append(["P%d" % (s + 1), a.tipo_gps, a.tipo_ins, t_ref] + despl + deriva + M + deriva_ins +
                             list(e))
    return conjuntos


def escribe_trabajo(a, cam, ruta):
    sigma_foto = a.ruido_px if cam.pixeles else a.ruido_px * PIXEL
    lineas = ["# Job of the simulated block for `belvane adjust` (paths relative to this file)",
              "fotogramas = bloque.fot", "camara = bloque.int", "aproximados = bloque.apr",
              "apoyo = bloque.apy"]
    if not a.sin_gps:
        lineas.append("gps = bloque.gps")
    lineas += ["unidad_angular = gon",
               "# photo sigma in the photographs file's measurement units (%s)" % (
                   "pixels" if cam.pixeles else "mm"),
               "sigma_foto = %g" % sigma_foto,
               "# the unit the reports print photo values (sigmas, residuals) in: the measurements'",
               "unidad_foto = %s" % ("pix" if cam.pixeles else "mm"),
               "sigma_apoyo_planimetrico = 0.01", "sigma_apoyo_altimetrico = 0.02",
               "sigma_gps_planimetrico = 0.05", "sigma_gps_altimetrico = 0.05"]
    if a.navegacion:
        lineas += ["sigma_ins_omega_phi = %g" % SIGMA_INS[0], "sigma_ins_kappa = %g" % SIGMA_INS[1]]
    else:
        lineas += ["sigma_ins_omega_phi = 0.003", "sigma_ins_kappa = 0.005"]
    if a.apoyo_ponderado:
        lineas.append("apoyo_ponderado = si")
    lineas += ["# result files and their contents (docs/formats/trabajo.md): every report with every section",
               "ficheros = inf, html, std", "contenido_informe = todo", "contenido_estadisticas = todo"]
    with open(ruta, "w") as fo:
        fo.write("\n".join(lineas) + "\n")


if __name__ == "__main__":
    main()
