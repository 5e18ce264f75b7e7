#!/usr/bin/env python3
"""Independent reader of a statistics file (.std): the a-priori and
a-posteriori standard deviations and ratios of each group, by the labels of
the file's language. Prints one line per value: KEY VALUE.
Usage: lee_std.py FILE"""
import re
import sys

ETIQUETAS = {
    'foto': ('Fotocoordenadas:', 'Photo coordinates:', 'Coordinate immagine:'),
    'apoyo': ('Apoyo, planimetría:', 'Control, planimetry:', 'Appoggio, planimetria:'),
    'gps': ('GPS, planimetría:', 'GPS, planimetry:', 'GPS, planimetria:'),
    'alt': ('altimetría:', 'altimetry:', 'altimetria:'),
    'ins': ('INS, W,PHI:',),
    'kappa': ('K:',),
}
POSTERIORI = ('a posteriori', 'A posteriori', 'a posteriori')
NUMERO = r'[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?'


def main():
    lineas = open(sys.argv[1], encoding='utf-8').read().split('\n')
    parte = 'apriori'
    anterior = None
    for linea in lineas:
        if 'posteriori' in linea:
            parte = 'aposteriori'
            continue
        if '******' in linea:
            break
        s = linea.strip()
        for clave, textos in ETIQUETAS.items():
            t = next((t for t in textos if s.startswith(t)), None)
            if t is None:
                continue
            resto = s[len(t):]
            m = re.match(r'\s*(' + NUMERO + ')', resto)
            if not m:
                continue
            if clave == 'alt':
                clave = anterior + '_alt'
            else:
                anterior = clave
            print('%s.%s %s' % (parte, clave, m.group(1)))
            r = re.search(r'\((' + NUMERO + r')\)', resto)
            if r:
                print('%s.%s_razon %s' % (parte, clave, r.group(1)))
            break
    return 0


if __name__ == '__main__':
    sys.exit(main())
