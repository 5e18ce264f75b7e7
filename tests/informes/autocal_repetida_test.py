#!/usr/bin/env python3
"""A self-calibration read back by a later run: a synthetic block whose camera
file knows no distortion while the images carry a planted one
(tools/genera_bloque.py --sin-distorsion --autocal) is adjusted with the
principal distance, the principal point and two radial terms as unknowns; its
final camera file (_ajs.int) then serves as the camera of the same block
adjusted again with the same unknowns. The second run must find nothing left
to correct (every increment far below its standard deviation), and its final
camera must be the first one (the terms of both runs summed).
Usage: autocal_repetida_test.py BELVANE SOURCE_DIR OUTPUT_DIR"""
import os
import re
import shutil
import subprocess
import sys

AUTOCAL = ['autocalibracion = si', 'autocal_focal = si', 'autocal_punto_principal = xy',
           'autocal_radial = r2', 'autocal_terminos_radiales = 2, 3', 'ficheros = inf, camara_ajs']
NUM = r'([-+]?\d+(?:\.\d+)?(?:e[-+]?\d+)?)'


def trabajo(carpeta, camara):
    ruta = os.path.join(carpeta, 'bloque.ini')
    with open(ruta) as f:
        lineas = [l for l in f.read().splitlines() if not l.startswith(('ficheros', 'camara'))]
    with open(ruta, 'w') as f:
        f.write('\n'.join(lineas + AUTOCAL + ['camara = ' + camara]) + '\n')
    return ruta


def ejecuta(belvane, ruta):
    r = subprocess.run([belvane, '--lang', 'en', 'adjust', ruta], capture_output=True, text=True, timeout=600,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout + r.stderr


def incrementos(inf):
    """{name: (increment, sigma)} of the self-calibration section of a text report."""
    with open(inf, encoding='utf-8') as f:
        texto = f.read()
    res = {}
    m = re.search(r'f= ' + NUM + r' mm = original ' + NUM + r'  \(' + NUM + r'\)', texto)
    if m:
        res['f'] = (float(m.group(2)), float(m.group(3)))
    for n in ('xp', 'yp'):
        m = re.search(n + r'= ' + NUM + r' mm  \(' + NUM + r'\)', texto)
        if m:
            res[n] = (float(m.group(1)), float(m.group(2)))
    for m in re.finditer(r'radial +(\d) +' + NUM + r' +' + NUM + r' +' + NUM, texto):
        res['radial ' + m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return res


def camara(ruta):
    with open(ruta) as f:
        return {l.split()[0]: [float(v) for v in l.split()[1:]] for l in f if l.strip() and l[0] not in '#-'}


def main():
    belvane, fuente, salida = sys.argv[1], sys.argv[2], sys.argv[3]
    fallos = []
    primera, segunda = os.path.join(salida, 'primera'), os.path.join(salida, 'segunda')
    for c in (primera, segunda):
        shutil.rmtree(c, ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(fuente, 'tools', 'genera_bloque.py'), '--pasadas', '3', '--fotos',
                    '6', '--sin-distorsion', '--autocal', '--semilla', '5', primera], check=True, capture_output=True)
    shutil.copytree(primera, segunda)
    r, texto = ejecuta(belvane, trabajo(primera, 'bloque.int'))
    if r != 0:
        print('first run: exit %d\n%s' % (r, texto))
        return 1
    uno = incrementos(os.path.join(primera, 'bloque.inf'))
    final1 = camara(os.path.join(primera, 'bloque_ajs.int'))
    if len(uno) != 5 or 'autocal' not in final1 or 't0' not in final1:
        print('first run: increments %s, final camera %s' % (uno, final1))
        return 1
    # The planted distortion is found: the first run's radial terms stand out of their sigmas.
    if max(abs(v) / s for k, (v, s) in uno.items() if k.startswith('radial')) < 3:
        fallos.append('first run found no distortion: %s' % uno)
    shutil.copy(os.path.join(primera, 'bloque_ajs.int'), os.path.join(segunda, 'camara1.int'))
    r, texto = ejecuta(belvane, trabajo(segunda, 'camara1.int'))
    if r != 0:
        print('second run: exit %d\n%s' % (r, texto))
        return 1
    dos = incrementos(os.path.join(segunda, 'bloque.inf'))
    if set(dos) != set(uno):
        fallos.append('second run: increments %s' % dos)
    for k, (v, s) in dos.items():
        if abs(v) > 0.05 * s:
            fallos.append('second run: %s increment %g, sigma %g (first run %g)' % (k, v, s, uno[k][0]))
    final2 = camara(os.path.join(segunda, 'bloque_ajs.int'))
    # (file key, values compared, their sigmas): the term line holds the mask, then the terms.
    claves = [('c', final1.get('c'), final2.get('c'), [dos['f'][1]]),
              ('pp', final1.get('pp'), final2.get('pp'), [dos['xp'][1], dos['yp'][1]]),
              ('t0', final1.get('t0', [0])[1:], final2.get('t0', [0])[1:], [dos['radial 2'][1], dos['radial 3'][1]])]
    if final1.get('t0', [0])[0] != final2.get('t0', [1])[0] or final1.get('autocal') != final2.get('autocal'):
        fallos.append('final cameras of another model: %s, %s' % (final1, final2))
    for clave, a, b, sigmas in claves:
        if a is None or b is None or len(a) != len(sigmas) or len(b) != len(sigmas) or \
                any(abs(x - y) > 0.05 * s for x, y, s in zip(a, b, sigmas)):
            fallos.append('final cameras differ in %s: %s, %s' % (clave, a, b))
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
