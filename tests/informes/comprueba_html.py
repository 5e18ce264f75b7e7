#!/usr/bin/env python3
"""Independent check of an HTML report: ids unique and without blanks, every
index link (href="#...") resolving to exactly one id, and the index entries
equal to the set of section headings (H1-H3) the page holds.
Usage: comprueba_html.py FILE  -> prints OK, or one line per fault, exit 1."""
import sys
from html.parser import HTMLParser
from urllib.parse import unquote


class Lector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = []
        self.enlaces = []
        self.encabezados = []
        self.en_indice = False
        self.profundidad_div = 0
        self.div_indice = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if 'id' in a:
            self.ids.append(a['id'])
            if tag.lower() in ('h1', 'h2', 'h3'):
                self.encabezados.append(a['id'])
        if tag.lower() == 'div':
            self.profundidad_div += 1
            if a.get('id') == 'Index':
                self.div_indice = self.profundidad_div
        if tag.lower() == 'a' and 'href' in a and a['href'].startswith('#'):
            self.enlaces.append((unquote(a['href'][1:]), self.div_indice is not None))

    def handle_endtag(self, tag):
        if tag.lower() == 'div':
            if self.div_indice == self.profundidad_div:
                self.div_indice = None
            self.profundidad_div -= 1


def main():
    texto = open(sys.argv[1], encoding='utf-8').read()
    l = Lector()
    l.feed(texto)
    fallos = []
    for i in set(l.ids):
        if l.ids.count(i) != 1:
            fallos.append('id repeated: %r' % i)
        if any(c.isspace() for c in i):
            fallos.append('id with a blank: %r' % i)
    for destino, _ in l.enlaces:
        if l.ids.count(destino) != 1:
            fallos.append('link to %r finds %d ids' % (destino, l.ids.count(destino)))
    # Headings of the header chapter's tables and of the f/xp/yp block have no index entry.
    sin_indice = {'Ficheros_de_entrada', 'Tipo_de_ajuste', 'Precisiones', 'Otros', 'Autocalib.fpp'}
    indice = [d for d, en in l.enlaces if en]
    if len(indice) != len(set(indice)) or set(indice) != set(l.encabezados) - sin_indice:
        fallos.append('index %s != headings %s' % (sorted(indice), sorted(set(l.encabezados) - sin_indice)))
    if not texto.endswith('</body>\n</html>\n'):
        fallos.append('page not closed')
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
