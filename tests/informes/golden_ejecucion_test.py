#!/usr/bin/env python3
"""Golden reports of real runs of the command-line host:
- the sample block of examples/bloque (camera in pixels, GPS/INS, control and
  check points) in Spanish, English and Italian;
- a small synthetic block made by tools/genera_bloque.py with GPS/INS sets of
  type 1 and a self-calibration, in the same three languages.
Each run writes the text report, the HTML page and the statistics file; they
are compared with tests/informes/golden/ejecucion/, and the listings of the text
and statistics files pass columnas_inf.py; the sample block's statistics file,
read back by lee_std.py, gives the job's a-priori values, ratios that agree
with its values and the photo sigma of the simulated noise. The page's date is the one
line set to a fixed text (the clock of a run is its own); a number may differ
from the golden one by one unit of its last printed digit (the optimiser and
the sanitizer build round the last bit differently), every other byte must be
equal (the folder of the run is also set to a fixed text). BELVANE_ACTUALIZA_GOLDEN=1 rewrites the golden files (then look at them).
Usage: golden_ejecucion_test.py BELVANE SOURCE_DIR OUTPUT_DIR"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

ENTRADAS = ('bloque.ini', 'bloque.fot', 'bloque.int', 'bloque.apr', 'bloque.apy', 'bloque.gps')
FECHA = re.compile(r'<meta name=Date content="[^"]*">')
NUMERO = re.compile(r'-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?')

# The synthetic block: 2 strips of 4 photographs, GPS/INS sets of type 1 (shift),
# a planted distortion and the self-calibration of the principal distance and
# point and two radial terms.
SINTETICO = ['--pasadas', '2', '--fotos', '4', '--densidad', '2', '--tipo-gps', '1', '--tipo-ins', '1',
             '--autocal', '--apoyo-cada', '2', '--semilla', '7']
AUTOCAL = ['autocalibracion = si', 'autocal_focal = si', 'autocal_punto_principal = xy',
           'autocal_radial = r2', 'autocal_terminos_radiales = 2, 3',
           'ficheros = inf, html, std, camara_ajs, camara_tex']


def normaliza(texto, carpeta):
    """The page's date and the run's folder (in the input paths) set to fixed texts."""
    texto = texto.replace(os.path.abspath(carpeta), '(carpeta)')
    return FECHA.sub('<meta name=Date content="(fecha)">', texto)


def iguales(a, b):
    """Equal line for line, numbers within one unit of their last digit."""
    la, lb = a.split('\n'), b.split('\n')
    if len(la) != len(lb):
        return 'line count %d, golden %d' % (len(la), len(lb))
    for i, (x, y) in enumerate(zip(la, lb)):
        if x == y:
            continue
        if NUMERO.sub('#', x) != NUMERO.sub('#', y):
            return 'line %d:\n  run:    %s\n  golden: %s' % (i + 1, x, y)
        for p, q in zip(NUMERO.findall(x), NUMERO.findall(y)):
            if p == q:
                continue
            dec = max(len(p.split('.')[1]) if '.' in p and 'e' not in p.lower() else 0,
                      len(q.split('.')[1]) if '.' in q and 'e' not in q.lower() else 0)
            if abs(float(p) - float(q)) > 1.01 * 10.0 ** -dec:
                return 'line %d: %s, golden %s\n  run:    %s\n  golden: %s' % (i + 1, p, q, x, y)
    return None


def ejecuta(belvane, carpeta, lengua, fallos, nombre):
    r = subprocess.run([belvane, '--lang', lengua, 'adjust', os.path.join(carpeta, 'bloque.ini')],
                       capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        fallos.append('%s: exit %d\n%s%s' % (nombre, r.returncode, r.stdout, r.stderr))
        return False
    return True


def compara(carpeta, nombre, golden, fallos):
    actualiza = os.environ.get('BELVANE_ACTUALIZA_GOLDEN') == '1'
    for ext in ('inf', 'html', 'std'):
        ruta = os.path.join(carpeta, 'bloque.' + ext)
        if not os.path.exists(ruta):
            fallos.append('%s: no %s written' % (nombre, ext))
            continue
        with open(ruta, encoding='utf-8') as f:  # also checks the file is UTF-8
            texto = normaliza(f.read(), carpeta)
        if ext in ('inf', 'std'):
            # Every listing's fields under their labels, every table with its unit.
            c = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), 'columnas_inf.py'), ruta],
                               capture_output=True, text=True)
            if c.stdout.strip() != 'OK':
                fallos.append('%s.%s columns: %s' % (nombre, ext, c.stdout.strip()))
        g = os.path.join(golden, '%s.%s' % (nombre, ext))
        if actualiza:
            with open(g, 'w', encoding='utf-8', newline='') as f:
                f.write(texto)
            continue
        if not os.path.exists(g):
            fallos.append('%s: no golden file %s' % (nombre, g))
            continue
        with open(g, encoding='utf-8', newline='') as f:
            d = iguales(texto, f.read())
        if d:
            fallos.append('%s.%s differs from its golden file, %s' % (nombre, ext, d))


def estadisticas(carpeta, lengua, fallos):
    """The statistics file read back by its own reader: the job's a-priori values,
    the ratios of the a-posteriori values to them, and the photo sigma of the
    simulation's noise (0.3 pixels)."""
    r = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), 'lee_std.py'),
                        os.path.join(carpeta, 'bloque.std')], capture_output=True, text=True)
    v = dict((l.split()[0], float(l.split()[1])) for l in r.stdout.splitlines() if l.strip())
    trabajo = {'foto': 'sigma_foto', 'gps': 'sigma_gps_planimetrico', 'gps_alt': 'sigma_gps_altimetrico',
               'ins': 'sigma_ins_omega_phi', 'kappa': 'sigma_ins_kappa'}
    with open(os.path.join(carpeta, 'bloque.ini')) as f:
        claves = dict(l.split(' = ') for l in f.read().splitlines() if ' = ' in l and not l.startswith('#'))
    for k, clave in trabajo.items():
        if v.get('apriori.' + k) != float(claves[clave]):
            fallos.append('%s .std: a priori %s %s, job %s' % (lengua, k, v.get('apriori.' + k), claves[clave]))
    for k in ('foto', 'gps', 'ins'):
        razon, a, b = v.get('aposteriori.%s_razon' % k), v.get('aposteriori.' + k), v.get('apriori.' + k)
        # Both printed with 2 significant figures: the ratio within their rounding.
        if razon is None or a is None or not b or abs(razon - a / b) > 0.06 * razon + 0.01:
            fallos.append('%s .std: ratio %s of %s: %s / %s' % (lengua, k, razon, a, b))
    if not 0.7 * 0.3 < v.get('aposteriori.foto', 0) < 1.4 * 0.3:
        fallos.append('%s .std: a posteriori photo sigma %s for a noise of 0.3 pixels' % (lengua, v.get('aposteriori.foto')))


def main():
    belvane, fuente, salida = sys.argv[1], sys.argv[2], sys.argv[3]
    golden = os.path.join(fuente, 'tests', 'informes', 'golden', 'ejecucion')
    os.makedirs(golden, exist_ok=True)
    fallos = []
    entorno = dict(os.environ, TZ='UTC')
    os.environ.update(entorno)
    for lengua in ('es', 'en', 'it'):
        carpeta = os.path.join(salida, 'muestra_' + lengua)
        shutil.rmtree(carpeta, ignore_errors=True)
        os.makedirs(carpeta)
        for f in ENTRADAS:
            shutil.copy(os.path.join(fuente, 'examples', 'bloque', f), carpeta)
        if ejecuta(belvane, carpeta, lengua, fallos, 'muestra_' + lengua):
            compara(carpeta, 'muestra_' + lengua, golden, fallos)
            estadisticas(carpeta, lengua, fallos)
    # The other angle units (sexagesimal degrees with their marks, radians): no golden file, the
    # listings in columns and the page's index and ids sound.
    for unidad in ('sex', 'rad'):
        carpeta = os.path.join(salida, 'muestra_' + unidad)
        shutil.rmtree(carpeta, ignore_errors=True)
        os.makedirs(carpeta)
        for f in ENTRADAS:
            shutil.copy(os.path.join(fuente, 'examples', 'bloque', f), carpeta)
        trabajo = os.path.join(carpeta, 'bloque.ini')
        with open(trabajo) as f:
            lineas = [l for l in f.read().splitlines() if not l.startswith('unidad_angular')]
        with open(trabajo, 'w') as f:
            f.write('\n'.join(lineas + ['unidad_angular = ' + unidad]) + '\n')
        if not ejecuta(belvane, carpeta, 'es', fallos, 'muestra_' + unidad):
            continue
        for ext, orden in (('inf', 'columnas_inf.py'), ('std', 'columnas_inf.py'), ('html', 'comprueba_html.py')):
            c = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), orden),
                                os.path.join(carpeta, 'bloque.' + ext)], capture_output=True, text=True)
            if c.stdout.strip() != 'OK':
                fallos.append('muestra_%s.%s: %s' % (unidad, ext, c.stdout.strip()))
    # A report that cannot be written (a folder in its place; a write that fails part-way, under
    # a file-size limit between the sizes of the reports): result 101 with message 32 through the
    # whole run, the other reports still written whole, no half file left.
    casos = [('a folder in place of the .inf', 'inf', None), ('the .std over a size limit', 'std', 100000)]
    for caso, roto, limite in casos:
        carpeta = os.path.join(salida, 'muestra_101')
        shutil.rmtree(carpeta, ignore_errors=True)
        os.makedirs(carpeta)
        if limite is None:
            os.makedirs(os.path.join(carpeta, 'bloque.' + roto))
        for f in ENTRADAS:
            shutil.copy(os.path.join(fuente, 'examples', 'bloque', f), carpeta)

        def limita(limite=limite):
            if limite is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a failed write, not a killed process
                resource.setrlimit(resource.RLIMIT_FSIZE, (limite, limite))

        r = subprocess.run([belvane, '--lang', 'en', 'adjust', os.path.join(carpeta, 'bloque.ini')],
                           capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL,
                           preexec_fn=limita)
        salida_101 = r.stdout + r.stderr
        if r.returncode != 1 or 'result code 101' not in salida_101 or \
                'Error in the writing of one or more of the output files' not in salida_101:
            fallos.append('%s: exit %d\n%s' % (caso, r.returncode, salida_101))
        ruta_rota = os.path.join(carpeta, 'bloque.' + roto)
        if limite is None and not os.path.isdir(ruta_rota):
            fallos.append('%s: the folder is gone' % caso)
        if limite is not None and os.path.exists(ruta_rota):
            fallos.append('%s: a half file is left' % caso)
        for ext in ('inf', 'html', 'std'):
            if ext == roto:
                continue
            with open(os.path.join(golden, 'muestra_en.' + ext), encoding='utf-8', newline='') as g:
                ruta = os.path.join(carpeta, 'bloque.' + ext)
                if not os.path.exists(ruta):
                    fallos.append('%s: no .%s' % (caso, ext))
                    continue
                with open(ruta, encoding='utf-8') as f:
                    d = iguales(normaliza(f.read(), carpeta), g.read())
                if d:
                    fallos.append('%s: the .%s differs, %s' % (caso, ext, d))
    for lengua in ('es', 'en', 'it'):
        carpeta = os.path.join(salida, 'autocal_' + lengua)
        shutil.rmtree(carpeta, ignore_errors=True)
        r = subprocess.run([sys.executable, os.path.join(fuente, 'tools', 'genera_bloque.py')] + SINTETICO +
                           [carpeta], capture_output=True, text=True)
        if r.returncode != 0:
            fallos.append('genera_bloque.py: %s' % r.stderr)
            break
        trabajo = os.path.join(carpeta, 'bloque.ini')
        with open(trabajo) as f:
            lineas = [l for l in f.read().splitlines() if not l.startswith('ficheros')]
        with open(trabajo, 'w') as f:
            f.write('\n'.join(lineas + AUTOCAL) + '\n')
        if not ejecuta(belvane, carpeta, lengua, fallos, 'autocal_' + lengua):
            continue
        compara(carpeta, 'autocal_' + lengua, golden, fallos)
        if lengua != 'en':
            continue
        # The calibration report counts the image observations, as the text report does.
        with open(os.path.join(carpeta, 'bloque.inf'), encoding='utf-8') as f:
            inf = re.search(r'Image point observations\.+ +(\d+)', f.read())
        with open(os.path.join(carpeta, 'bloque_int.tex'), encoding='utf-8') as f:
            tex = re.search(r'Image point observations: (\d+)', f.read())
        if not inf or not tex or inf.group(1) != tex.group(1):
            fallos.append('image observations: report %s, calibration report %s' %
                          (inf and inf.group(1), tex and tex.group(1)))
        # The final camera's principal point is no increment.
        with open(os.path.join(carpeta, 'bloque_ajs.int')) as f:
            if 'incremento' in f.read():
                fallos.append('the final camera file calls its principal point an increment')
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
