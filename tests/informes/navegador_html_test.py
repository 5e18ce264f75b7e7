#!/usr/bin/env python3
"""The HTML reports (the golden pages, which the golden tests keep equal to
what the writers produce: the synthetic block's, and those of real runs in
golden/ejecucion/) in a real browser and through an HTML checker:
- headless Chromium parses each page without a console message, its DOM
  (as the browser built it) passes comprueba_html.py: unique ids without
  blanks, every index link to exactly one id, the index equal to the
  headings; a screenshot of each page goes to the build folder for a look;
- tidy reports no error, and no warning beyond the ones the report's fixed
  markup implies (listed below with their reason).
Exit 77 (skipped) when chromium or tidy is not installed.
Usage: navegador_html_test.py SOURCE_DIR OUTPUT_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Warnings of tidy that the fixed markup of the report implies.
TIDY_PERMITIDOS = [
    # HTML 4.01 asks tables for a summary attribute (accessibility); the report's tables carry none.
    re.compile(r'<table> lacks "summary" attribute'),
    # The chapter id "PRECISIONES" and the header table's id "Precisiones" differ only in case:
    # distinct ids in HTML (the browser tells them apart), one name for tidy.
    re.compile(r'<h1> anchor "PRECISIONES" already defined'),
]


def chromium_orden(perfil, *argumentos):
    orden = [shutil.which('chromium'), '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--user-data-dir=' + perfil, '--enable-logging=stderr', '--v=0']
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        orden.append('--no-sandbox')  # Chromium refuses to start as root otherwise
    return orden + list(argumentos)


def main():
    fuente, salida = sys.argv[1], sys.argv[2]
    if shutil.which('chromium') is None or shutil.which('tidy') is None:
        print('chromium or tidy not installed')
        return 77
    carpeta = os.path.join(fuente, 'tests', 'informes')
    comprueba = os.path.join(carpeta, 'comprueba_html.py')
    os.makedirs(salida, exist_ok=True)
    fallos = []
    paginas = [os.path.join(carpeta, 'golden', 'bloque_%s.html' % l) for l in ('es', 'en', 'it')]
    ejecucion = os.path.join(carpeta, 'golden', 'ejecucion')
    if os.path.isdir(ejecucion):
        paginas += sorted(os.path.join(ejecucion, f) for f in os.listdir(ejecucion) if f.endswith('.html'))
    for pagina in paginas:
        lengua = os.path.splitext(os.path.basename(pagina))[0]
        with tempfile.TemporaryDirectory() as perfil:
            r = subprocess.run(chromium_orden(perfil, '--dump-dom', 'file://' + pagina), capture_output=True,
                               text=True, timeout=180, stdin=subprocess.DEVNULL)
            consola = [l for l in r.stderr.splitlines() if 'CONSOLE' in l]
            if r.returncode != 0 or consola:
                fallos.append('%s: chromium exit %d, console: %s' % (lengua, r.returncode, consola))
            dom = os.path.join(salida, 'dom_%s.html' % lengua)
            with open(dom, 'w', encoding='utf-8') as f:
                f.write(r.stdout + ('' if r.stdout.endswith('\n') else '\n'))
            # The DOM as serialised by the browser ends with its own closing tags.
            c = subprocess.run([sys.executable, comprueba, dom], capture_output=True, text=True)
            problemas = [l for l in c.stdout.splitlines() if l not in ('OK', 'page not closed')]
            if problemas:
                fallos.append('%s: %s' % (lengua, problemas))
            captura = os.path.join(salida, 'informe_%s.png' % lengua)
            subprocess.run(chromium_orden(perfil, '--window-size=1100,2400', '--screenshot=' + captura,
                                          'file://' + pagina), capture_output=True, timeout=180,
                           stdin=subprocess.DEVNULL)
            if not os.path.exists(captura) or os.path.getsize(captura) < 10000:
                fallos.append('%s: no screenshot' % lengua)
        t = subprocess.run(['tidy', '-q', '-e', '-utf8', pagina], capture_output=True, text=True)
        for linea in t.stderr.splitlines():
            if not linea.strip():
                continue
            if 'Error:' in linea or not any(p.search(linea) for p in TIDY_PERMITIDOS):
                fallos.append('%s: tidy: %s' % (lengua, linea))
    print('\n'.join(fallos) if fallos else 'OK')
    return 1 if fallos else 0


if __name__ == '__main__':
    sys.exit(main())
