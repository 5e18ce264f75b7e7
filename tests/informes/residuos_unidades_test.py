#!/usr/bin/env python3
"""The photo residuals of the text report against known truth: a synthetic
block (tools/genera_bloque.py) with measurement noise of 0.3 pixels and planted
gross errors of known size, run by the command-line host. Each printed residual
of a planted error must stand out of the noise and stay within the planted
size, and the others must be of the size of the noise, both in the units of
the photographs file (pixels with a pixel camera, photo millimetres with
--milimetros) and with enough decimals to show them (a report that prints photo-unit residuals with the decimals of a pixel
sigma shows 0.00 everywhere).
Usage: residuos_unidades_test.py BELVANE SOURCE_DIR OUTPUT_DIR"""
import math
import os
import re
import shutil
import subprocess
import sys

PIXEL = 0.009  # mm, the generator's camera
FILA = re.compile(r'^\s+(\S+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s')


def residuos_informe(ruta):
    """{(photograph, point): (vx, vy, decimals)} of the photo-coordinate residual table."""
    tabla, foto, dentro = {}, None, False
    with open(ruta, encoding='utf-8') as f:
        for linea in f:
            if linea.startswith('    Photo-coordinate residuals ('):
                dentro, unidad = True, linea.split('(')[1].split(')')[0]
                continue
            if not dentro:
                continue
            if linea.startswith('    Photograph '):
                foto = linea.split(None, 1)[1].strip()
                continue
            m = FILA.match(linea)
            if m and foto is not None:
                tabla[(foto, m.group(1))] = (float(m.group(2)), float(m.group(3)), len(m.group(2).split('.')[1]))
            elif linea.strip() and not linea.startswith('        Point') and foto is not None:
                break  # the next table
    return tabla, unidad


def groseros(ruta):
    """{(photograph, point): (du, dv)} planted, in measurement units."""
    res, seccion = {}, None
    with open(ruta) as f:
        for linea in f:
            if linea.startswith('-'):
                seccion = linea.strip()
                continue
            if seccion == '-groseros' and not linea.startswith('#') and linea.strip():
                c = linea.split()
                res[(c[0], c[1])] = (float(c[2]), float(c[3]))
    return res


def caso(belvane, fuente, carpeta, milimetros, fallos):
    nombre = 'mm' if milimetros else 'pixels'
    shutil.rmtree(carpeta, ignore_errors=True)
    args = [sys.executable, os.path.join(fuente, 'tools', 'genera_bloque.py'), '--pasadas', '3', '--fotos', '8',
            '--groseros', '0.01', '--semilla', '11', '--sin-gps']
    if milimetros:
        args.append('--milimetros')
    subprocess.run(args + [carpeta], check=True, capture_output=True)
    trabajo = os.path.join(carpeta, 'bloque.ini')
    with open(trabajo) as f:
        lineas = [l for l in f.read().splitlines() if not l.startswith(('ficheros', 'unidad_foto'))]
    with open(trabajo, 'w') as f:
        f.write('\n'.join(lineas + ['ficheros = inf', 'unidad_foto = %s' % ('mm' if milimetros else 'pix')]) + '\n')
    r = subprocess.run([belvane, '--lang', 'en', 'adjust', os.path.join(carpeta, 'bloque.ini')],
                       capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        fallos.append('%s: exit %d %s' % (nombre, r.returncode, r.stderr[-2000:]))
        return
    tabla, unidad = residuos_informe(os.path.join(carpeta, 'bloque.inf'))
    plantados = groseros(os.path.join(carpeta, 'verdad.txt'))
    ruido = 0.3 * (PIXEL if milimetros else 1.0)  # noise and planted errors: measurement units
    if unidad != ('mm' if milimetros else 'pix'):
        fallos.append('%s: unit (%s)' % (nombre, unidad))
    if len(tabla) < 200 or len(plantados) < 3:
        fallos.append('%s: %d residuals, %d planted errors' % (nombre, len(tabla), len(plantados)))
        return
    # Enough decimals for a tenth of the noise.
    decimales = {d for _, _, d in tabla.values()}
    if min(decimales) < -math.floor(math.log10(ruido / 7)):
        fallos.append('%s: %s decimals for a noise of %g' % (nombre, decimales, ruido))
    for clave, (du, dv) in plantados.items():
        if clave not in tabla:
            fallos.append('%s: planted error %s not listed' % (nombre, clave))
            continue
        vx, vy, _ = tabla[clave]
        # The adjustment spreads part of an error over the other rays of its point: the residual
        # stands well out of the noise and never exceeds the planted error by more than the noise.
        v, d = math.hypot(vx, vy), math.hypot(du, dv)
        if not 3 * ruido < v < d + 4 * ruido:
            fallos.append('%s: %s residual (%g, %g), planted (%g, %g)' % (nombre, clave, vx, vy, du, dv))
    otros = sorted(abs(v) for k, (x, y, _) in tabla.items() if k not in plantados for v in (x, y))
    mediana = otros[len(otros) // 2]
    # A Gaussian residual of sigma s sqrt(r), r the redundancy number (about 0.3 to 1 in this
    # block), has the median |v| = 0.674 s sqrt(r).
    if not 0.674 * ruido * math.sqrt(0.3) < mediana < 0.674 * ruido * 1.1:
        fallos.append('%s: median |residual| %g, noise %g' % (nombre, mediana, ruido))


def main():
    belvane, fuente, salida = sys.argv[1], sys.argv[2], sys.argv[3]
    fallos = []
    for mm in (False, True):
        caso(belvane, fuente, os.path.join(salida, 'mm' if mm else 'pixeles'), mm, fallos)
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
