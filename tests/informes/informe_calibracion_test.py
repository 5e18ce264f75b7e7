#!/usr/bin/env python3
"""The calibration report source (_int.tex) compiled by plain pdftex, its PDF
read back by pdftotext: it compiles without an error in each language, with
a work name full of TeX specials, and shows the camera's values.
Usage: informe_calibracion_test.py PROGRAM OUTPUT_DIR  (PROGRAM writes the
three sources into OUTPUT_DIR). Exit 77 (skipped) without pdftex/pdftotext."""
import os
import shutil
import subprocess
import sys


def main():
    programa, salida = sys.argv[1], sys.argv[2]
    if shutil.which('pdftex') is None or shutil.which('pdftotext') is None:
        print('pdftex or pdftotext not installed')
        return 77
    os.makedirs(salida, exist_ok=True)
    r = subprocess.run([programa, salida], capture_output=True, text=True)
    if r.returncode != 0:
        print('writer failed:', r.stdout, r.stderr)
        return 1
    fallos = []
    esperado = {'es': ('Informe de calibraci', 'Distancia principal: 153.1240 mm'),
                'en': ('Camera calibration report', 'Principal distance: 153.1240 mm'),
                'it': ('Rapporto di calibrazione della camera', 'Distanza principale: 153.1240 mm')}
    for lengua, textos in esperado.items():
        tex = os.path.join(salida, 'calib_%s_int.tex' % lengua)
        c = subprocess.run(['pdftex', '-halt-on-error', '-interaction=nonstopmode', '-output-directory', salida,
                            tex], capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)
        if c.returncode != 0:
            fallos.append('%s: pdftex failed: %s' % (lengua, c.stdout[-800:]))
            continue
        pdf = tex[:-4] + '.pdf'
        t = subprocess.run(['pdftotext', '-layout', pdf, '-'], capture_output=True, text=True).stdout
        for e in textos + ('100 & {x}_%$#~^', '770'):
            if e not in t:
                fallos.append('%s: %r not in the PDF:\n%s' % (lengua, e, t))
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
