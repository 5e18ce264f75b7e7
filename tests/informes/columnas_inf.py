#!/usr/bin/env python3
"""Independent check of the fixed-width listings of a text report (.inf):
in every table that has a column header line (a line of labels followed by
rows), each numeric field of a row ends at the column where one of the
header's labels ends, and the table's heading names its unit in brackets.
Prints OK, or one line per fault. Usage: columnas_inf.py FILE"""
import re
import sys

NUMERO = re.compile(r'[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?')
# Column header lines of the residual, precision, level and listing tables, by their first label.
CABECERAS = re.compile(r'^\s+(Punto|Point|Fotograma|Photograph|Fotogramma|Nivel|Level|Livello|término|term|termine)\s{2,}\S')
# The headings of the result tables (the GPS/INS residual heading is a fixed
# report text over values of two units: it names none).
CON_UNIDAD = ('Residuos de las fotocoordenadas', 'Residuos de los puntos', 'Desviaciones típicas de los',
              'Photo-coordinate residuals', 'Control-point residuals', 'Check-point residuals',
              'Standard deviations of the', 'Residui delle coordinate', 'Residui dei punti',
              'Deviazioni standard dei', 'Puntos con algún', 'Points with high', 'Punti con qualche',
              'Residuos medios', 'Mean residuals', 'Residui medi')


def fines(linea, patron):
    return {m.end() for m in patron.finditer(linea)}


def main():
    lineas = open(sys.argv[1], encoding='utf-8').read().split('\n')
    fallos = []
    for i, l in enumerate(lineas):
        s = l.strip()
        if s.startswith(CON_UNIDAD) and not re.search(r'\([^()]+\)\s*$', s):
            fallos.append('line %d: heading without its unit: %r' % (i + 1, s))
        if not CABECERAS.match(l):
            continue
        etiquetas = fines(l, re.compile(r'\S+'))
        j = i + 1
        while j < len(lineas) and lineas[j].strip():
            fila = lineas[j]
            for m in NUMERO.finditer(fila):
                # Numbers inside a name (P1, F01) are not fields: only blank-separated tokens.
                if m.start() > 0 and not fila[m.start() - 1].isspace():
                    continue
                if m.end() < len(fila) and not fila[m.end()].isspace():
                    continue
                if m.end() not in etiquetas:
                    fallos.append('line %d: field %r ends at column %d, not under a label of line %d' %
                                  (j + 1, m.group(), m.end(), i + 1))
            j += 1
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
