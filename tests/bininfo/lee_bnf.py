#!/usr/bin/env python3
"""Independent reader of the binary result file, written from docs/formats/bnf.md.

Usage: lee_bnf.py FILE  -> prints the file's content on stdout as key=value
lines (exit status 1 on a malformed file, with the reason on stderr). Record names are resolved through
their pools; every reserved byte is checked to be zero.
"""
import struct
import sys

TAMANOS = {1: 4, 2: 8, 4: 16, 5: 1, 7: 4, 9: 112, 10: 40, 11: 152, 12: 208}
# Reserved byte ranges of the records of kinds 9 to 12 (offset, length).
RESERVADOS = {9: [(0x6B, 1)], 10: [(0x21, 3)], 11: [(0x8A, 2), (0x92, 2)], 12: [(0x0B, 5), (0xC6, 10)]}


class Lector:
    def __init__(self, datos):
        self.d = datos
        self.i = 0

    def toma(self, n):
        if self.i + n > len(self.d):
            raise ValueError("truncated at byte %d (wanted %d)" % (self.i, n))
        r = self.d[self.i:self.i + n]
        self.i += n
        return r

    def u(self, fmt):
        n = struct.calcsize("<" + fmt)
        return struct.unpack("<" + fmt, self.toma(n))

    def texto8(self):
        (n,) = self.u("I")
        if n == 0xFFFFFFFF:
            return None
        return self.toma(n).decode("utf-8")

    def texto16(self):
        (n,) = self.u("I")
        if n == 0xFFFFFFFF:
            return None
        return self.toma(2 * n).decode("utf-16-le")


def lee(ruta):
    with open(ruta, "rb") as f:
        l = Lector(f.read())
    if l.toma(8) != b"BVBNF\r\n\x1a":
        raise ValueError("magic")
    version, nb, nc, cero = l.u("4I")
    if version != 1 or cero != 0:
        raise ValueError("version %d" % version)
    info = {}
    info["rutas"] = [l.texto16() for _ in range(5)]
    b = l.u("8B")
    info["formatos"] = list(b[0:4])
    info["tipo_camara"], info["unidad_angular"], info["estimador"] = b[4], b[5], b[6]
    if b[7] != 0:
        raise ValueError("reserved info byte")
    s = {}
    s["elipsoide"] = l.toma(40).split(b"\0")[0].decode("utf-8")
    s["a"], s["e2"], s["ondulacion"] = l.u("3d")
    s["tipo"], s["zona"], s["hemisferio_sur"], cero = l.u("4B")
    if cero != 0:
        raise ValueError("reserved system byte")
    p = l.toma(8)
    if s["tipo"] == 10:
        s["orden_ejes"] = p[0]
        if p[1:] != b"\0" * 7:
            raise ValueError("axis-order padding")
    else:
        (s["parametro"],) = struct.unpack("<d", p)
    (s["meridiano"], s["N"], s["rho"], s["k0"], s["falso_este"], s["falso_norte"], s["X0"],
     s["Y0"]) = l.u("8d")
    info["sistema"] = s
    info["cuentas"] = list(l.u("7I"))
    (info["autocalibracion"],) = l.u("I")
    info["apriori"] = list(l.u("7f"))
    info["posteriori"] = list(l.u("7f"))
    (info["sigma0_relativa"],) = l.u("f")
    info["redundancias"] = list(l.u("4f"))
    info["componentes"], info["incognitas"] = l.u("2I")
    contadores = {}
    for _ in range(nc):
        nombre = l.texto8()
        (contadores[nombre],) = l.u("I")
    bloques = []
    for _ in range(nb):
        (tipo,) = l.u("I")
        nombre = l.texto8()
        n, tam, bytes_ = l.u("IIQ")
        if TAMANOS.get(tipo) != tam or bytes_ != n * tam:
            raise ValueError("block %s: kind %d, size %d, bytes %d" % (nombre, tipo, tam, bytes_))
        bloques.append({"tipo": tipo, "nombre": nombre, "n": n, "datos": l.toma(bytes_)})
    (n_linea,) = l.u("Q")
    en_linea = l.toma(n_linea)
    if l.i != len(l.d):
        raise ValueError("%d bytes after the end" % (len(l.d) - l.i))

    def nombre_de(offset, pool):
        if pool == 0xFFFFFFFF:
            return None
        datos = en_linea if pool == 0xFFFFFFFE else bloques[pool]["datos"]
        if pool != 0xFFFFFFFE and bloques[pool]["tipo"] != 5:
            raise ValueError("name pool %d is no name pool" % pool)
        fin = datos.index(b"\0", offset)
        return datos[offset:fin].decode("utf-8")

    salida = {"info": info, "contadores": contadores, "bloques": []}
    for bq in bloques:
        t, d = bq["tipo"], bq["datos"]
        r = {"tipo": t, "nombre": bq["nombre"], "n": bq["n"]}
        if t in (1, 2):
            r["valores"] = list(struct.unpack("<%dI" % (len(d) // 4), d))
        elif t == 4:
            r["valores"] = list(struct.unpack("<%dI" % (len(d) // 4), d))
        elif t == 5:
            r["nombres"] = [x.decode("utf-8") for x in d.split(b"\0")]
        elif t == 7:
            r["valores"] = list(struct.unpack("<%df" % (len(d) // 4), d))
        else:
            tam = TAMANOS[t]
            regs = []
            for k in range(bq["n"]):
                reg = d[k * tam:(k + 1) * tam]
                for o, n in RESERVADOS[t]:
                    if reg[o:o + n] != b"\0" * n:
                        raise ValueError("reserved bytes of %s record %d" % (bq["nombre"], k))
                offset, pool = struct.unpack("<II", reg[0:8])
                x = {"nombre": nombre_de(offset, pool)}
                if t == 9:
                    x["XYZ"] = list(struct.unpack("<3d", reg[8:32]))
                    x["R"] = list(struct.unpack("<9d", reg[32:104]))
                    x["marcas"] = reg[0x6A]
                elif t == 10:
                    x["XYZ"] = list(struct.unpack("<3d", reg[8:32]))
                    x["tipo"] = reg[0x20]
                elif t == 11:
                    x["posicion"] = list(struct.unpack("<3d", reg[8:32]))
                    x["tiempo"] = struct.unpack("<d", reg[0x68:0x70])[0]
                    (x["conjunto"],) = struct.unpack("<I", reg[0x8C:0x90])
                else:
                    x["tipo_gps"], x["tipo_ins"] = reg[8], reg[9]
                    x["t0"] = struct.unpack("<d", reg[0x10:0x18])[0]
                    (x["n_observaciones"],) = struct.unpack("<I", reg[0xC0:0xC4])
                regs.append(x)
            r["registros"] = regs
        salida["bloques"].append(r)
    return salida


def numeros(v):
    return ",".join(repr(x) for x in v)


def plano(r):
    """One key=value line per item; floats in repr (round-trip) form."""
    i = r["info"]
    lineas = []
    for k, ruta in enumerate(i["rutas"]):
        lineas.append("ruta.%d=%s" % (k, "-" if ruta is None else ruta))
    lineas.append("formatos=" + numeros(i["formatos"]))
    lineas.append("camara=%d" % i["tipo_camara"])
    lineas.append("angulo=%d" % i["unidad_angular"])
    lineas.append("estimador=%d" % i["estimador"])
    for k, v in i["sistema"].items():
        lineas.append("sistema.%s=%s" % (k, v if isinstance(v, str) else repr(v)))
    for k in ("cuentas", "apriori", "posteriori", "redundancias"):
        lineas.append("%s=%s" % (k, numeros(i[k])))
    for k in ("autocalibracion", "sigma0_relativa", "componentes", "incognitas"):
        lineas.append("%s=%r" % (k, i[k]))
    for k, v in r["contadores"].items():
        lineas.append("contador.%s=%d" % (k, v))
    for k, b in enumerate(r["bloques"]):
        lineas.append("bloque.%d=%d %d %s" % (k, b["tipo"], b["n"], b["nombre"]))
        if "valores" in b:
            lineas.append("bloque.%d.valores=%s" % (k, numeros(b["valores"])))
        if "nombres" in b:
            lineas.append("bloque.%d.nombres=%s" % (k, "|".join(b["nombres"])))
        for m, x in enumerate(b.get("registros", [])):
            campos = [x["nombre"] if x["nombre"] is not None else "-"]
            for c in ("XYZ", "R", "posicion"):
                if c in x:
                    campos.append(numeros(x[c]))
            for c in ("marcas", "tipo", "tiempo", "conjunto", "tipo_gps", "tipo_ins", "t0", "n_observaciones"):
                if c in x:
                    campos.append("%s:%r" % (c, x[c]))
            lineas.append("bloque.%d.%d=%s" % (k, m, " ".join(campos)))
    return "\n".join(lineas)


if __name__ == "__main__":
    try:
        print(plano(lee(sys.argv[1])))
    except (ValueError, IndexError, struct.error, UnicodeDecodeError) as e:
        print("malformed: %s" % e, file=sys.stderr)
        sys.exit(1)
