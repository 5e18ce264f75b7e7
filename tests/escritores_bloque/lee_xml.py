#!/usr/bin/env python3
"""Reads a block orientation file with the standard library's XML parser and
prints what it holds as key=value lines (names as UTF-8, numbers as written)."""
import sys
import xml.etree.ElementTree as ET

raiz = ET.parse(sys.argv[1]).getroot()
lineas = ["version=" + raiz.get("version")]
for seccion, hijo in (("ProjectionCentres", "Centre"), ("Points", "Point"), ("NavigationSets", "Set"),
                      ("Strips", "Strip"), ("Topology", "Photo")):
    s = raiz.find(seccion)
    if s is None:
        continue
    for i, e in enumerate(s.findall(hijo)):
        for k, v in sorted(e.attrib.items()):
            lineas.append("%s.%d.%s=%s" % (hijo, i, k, v))
        hijos = [h.get("name") or h.tag for h in e]
        if hijos:
            lineas.append("%s.%d.hijos=%s" % (hijo, i, "|".join(hijos)))
f = raiz.find("Files/SelfCalibration")
if f is not None:
    lineas.append("SelfCalibration=" + f.get("name"))
sys.stdout.buffer.write(("\n".join(lineas) + "\n").encode("utf-8"))
