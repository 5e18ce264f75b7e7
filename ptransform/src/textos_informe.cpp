// TextosSemejanza: the report texts of the transformation in Spanish, English
// and Italian, by entry (textos_informe.h). Entries 0 to 67 and the Spanish 68
// to 71 are the product's own texts, kept byte for byte with their spellings;
// the English and Italian 68 to 71 (the local-system note) are ours.
#include "textos_informe.h"

namespace ptransform {
namespace {

// The first index is the language, the second the entry. Initialisers go by position and the
// trailing numbers are only comments, so an insertion or deletion shifts all later entries of that
// language, and a lost comma silently joins two texts. A short row would end in null pointers. The
// empty entries 41 to 43 hold their places so that 44 onwards keep their numbers. Line feeds and
// padding are part of each text and differ by language: entry 38 is as wide as entry 37 after its
// line feed, so that further matrix rows line up under the first.
const char* const kTextos[3][kEntradasInforme] = {
    // Spanish.
    {
        "    Fichero de referencia: ",  // 0
        "\n    Fichero a transformar: ",  // 1
        "\n\n    Precisiones:\n",  // 2
        "\n       Fichero de referencia fijo\n",  // 3
        "\n       Fichero a transformar: Todas iguales, indeterminadas\n",  // 4
        "\n       Todas iguales, indeterminadas\n",  // 5
        "\n       Fichero de referencia fijo",  // 6
        "\n       Fichero de referencia:\n",  // 7
        "\n          Fotogramas, planimetría: ",  // 8
        "\n           Fotogramas, altimetría: ",  // 9
        "\n              Puntos, planimetría: ",  // 10
        "\n               Puntos, altimetría: ",  // 11
        "\n       Fichero a transformar: Igual que fichero de referencia",  // 12
        "\n       Fichero a transformar:\n",  // 13
        "    Con factor de escala\n",  // 14
        "    Sin factor de escala\n",  // 15
        "    Giros W y Phi grandes\n",  // 16
        "    Forzar uso de varianzas a priori\n",  // 17
        "\n    Unidades de los giros: ",  // 18
        "Radianes\n",  // 19
        "Grados centesimales\n",  // 20
        "Grados sexagesimales\n",  // 21
        "    Centros de proyección 1......... ",  // 22
        "    Centros de proyección 2......... ",  // 23
        "    Centros de proyección comunes... ",  // 24
        "    Puntos 1........................ ",  // 25
        "    Puntos 2........................ ",  // 26
        "    Puntos comunes.................. ",  // 27
        "    Parámetros de transformación del sistema 2 al sistema 1\n\n",  // 28
        "              Criterio de transformación:\n",  // 29
        "              X1: Coordenadas en el sistema 1\n",  // 30
        "              X2: Coordenadas en el sistema 2\n",  // 31
        "             CG1: Centro de gravedad ponderado del sistema 1\n",  // 32
        "             CG2: Centro de gravedad ponderado del sistema 2\n",  // 33
        "               R: Matriz de giro\n",  // 34
        "               l: Factor de escala\n",  // 35
        "    Traslación\n     (CG1-CG2): ",  // 36
        "\n    Matriz de giro: ",  // 37
        "                    ",  // 38
        "    Centros de proyección\n\n",  // 39
        "    Puntos\n\n",  // 40
        "",  // 41 (not printed)
        "",  // 42 (not printed)
        "",  // 43 (not printed)
        "    Precisiones de los parámetros de la transformación\n\n",  // 44
        "    Traslación     Tx,Ty      Tz\n",  // 45
        "    Traslación      Tx        Ty        Tz\n",  // 46
        "  En el sistema de referencia\n",  // 47
        "  En el sistema a transformar\n",  // 48
        "\n    Giro (Un pequeño giro en el lado de referencia)\n\n",  // 49
        "\n    Factor de escala (precisión en relación al propio factor de escala)\n\n",  // 50
        "       en tanto por 1:  ",  // 51
        "      en ppm:  ",  // 52
        "\n\n    ******----    Residuos de los puntos de control    ----******\n",  // 53
        "\n\n    ---- Residuos en el sistema de referencia ----\n\n",  // 54
        "\n\n    ---- Residuos en el sistema a transformar ----\n\n",  // 55
        "\n    FICHERO DE INFORMACIÓN DE LA TRANSFORMACIÓN\n\n",  // 56
        "\n\n\n    ******-----------    RESIDUOS    -----------******\n",  // 57
        "\n   (valores del fichero a transformar menos valores del fichero de referencia)\n",  // 58
        "\n    Desviación típica a posteriori",  // 59
        "\n    Desviación típica a posteriori (en relación a las precisiones a priori): ",  // 60
        "\n    Se ha forzado el uso de las varianzas a priori; este valor no se utilizará.\n",  // 61
        "\n\n    ******----    Puntos con mayor residuo    ----******\n",  // 62
        "\n\n\n    ******-----------    PRECISIONES    -----------******\n",  // 63
        " (CC.pp. y puntos del sistema a transformar): ",  // 64
        " (CC.pp. y puntos)\n        En el sistema de referencia: ",  // 65
        "        En el sistema a transformar: ",  // 66
        "\n    A continuación se muestra la precisión del punto transformado para algunos\n    casos particulares de (x,y,z).\n",  // 67
        "    Los puntos del sistema 1 se transforman primero a un sistema rectangular local.\n",  // 68
        "    Los puntos del sistema 2 se transforman primero a un sistema rectangular local.\n",  // 69
        "        Con origen en el punto ",  // 70
        "        En ese punto sus ejes son tangentes al sistema original.\n\n",  // 71
    },
    // English.
    {
        "    Reference file: ",  // 0
        "\n    File to be transformed: ",  // 1
        "\n\n    Precisions:\n",  // 2
        "\n       The reference file is fixed\n",  // 3
        "\n       File to be transformed: All equal, unspecified\n",  // 4
        "\n       All equal, unspecified\n",  // 5
        "\n       The reference file is fixed",  // 6
        "\n       Reference file:\n",  // 7
        "\n         Photographs, planimetric: ",  // 8
        "\n          Photographs, altimetric: ",  // 9
        "\n              Points, planimetric: ",  // 10
        "\n               Points, altimetric: ",  // 11
        "\n       File to be transformed: The same as the reference file",  // 12
        "\n       File to be transformed:\n",  // 13
        "    With scale factor\n",  // 14
        "    Without scale factor\n",  // 15
        "    Large W and Phi rotations\n",  // 16
        "    Force the use of a priori variances\n",  // 17
        "\n    Angle units: ",  // 18
        "Radians\n",  // 19
        "GCentesimal degrees\n",  // 20
        "Sexagesimal degrees\n",  // 21
        "    Projection centres 1......... ",  // 22
        "    Projection centres 2......... ",  // 23
        "    Common projection centres.... ",  // 24
        "    Points 1..................... ",  // 25
        "    Points 2..................... ",  // 26
        "    Common points................ ",  // 27
        "    Transformation parameters from system 2 to system 1\n\n",  // 28
        "              Transformation criteria:\n",  // 29
        "              X1: Coordinates in system 1\n",  // 30
        "              X2: Coordinates in system 2\n",  // 31
        "             CG1: Weighted gravity centre of system 1\n",  // 32
        "             CG2: Weighted gravity centre of system 2\n",  // 33
        "               R: Rotation matrix\n",  // 34
        "               l: Scale factor\n",  // 35
        "   Translation\n     (CG1-CG2): ",  // 36
        "\n    Rotation matrix: ",  // 37
        "                     ",  // 38
        "    Projection centres\n\n",  // 39
        "    Points\n\n",  // 40
        "",  // 41 (not printed)
        "",  // 42 (not printed)
        "",  // 43 (not printed)
        "    Precisions of the transformation parametres\n\n",  // 44
        "    Translation    Tx,Ty      Tz\n",  // 45
        "    Translation     Tx        Ty        Tz\n",  // 46
        "  In the reference system\n",  // 47
        "  In the system to be transformed\n",  // 48
        "\n    Rotation (of a small rotation on the reference side)\n\n",  // 49
        "\n    Scale factor (precision in relation to the scale factor itself)\n\n",  // 50
        "       in parts per 1:  ",  // 51
        "      in ppm:  ",  // 52
        "\n\n    ******----    Residuals of control points    ----******\n\n",  // 53
        "\n\n    ---- Residuals in the reference system ----\n\n",  // 54
        "\n\n    ---- Residuals in the system to be transformed ----\n\n",  // 55
        "\n    FILE OF INFORMATION OF THE TRANSFORMATION\n\n",  // 56
        "\n\n\n    ******-----------    RESIDUALS    -----------******\n",  // 57
        "\n   (values from the file to be transormed minus values from the reference file)\n",  // 58
        "\n    A posteriori standard deviation",  // 59
        "\n    A posteriori standard deviation (Proportionally to the a priori precisions): ",  // 60
        "\n    The use of the a priori variances has been forced; this value won't be used.\n",  // 61
        "\n\n    ******----    Points with highest residuals    ----******\n",  // 62
        "\n\n\n    ******-----------    PRECISIONS    -----------******\n",  // 63
        " (CC.pp. and points in the system to be transformed): ",  // 64
        " (CC.pp. and points)\n        In the reference system: ",  // 65
        "        In the system to be transformed: ",  // 66
        "\n    The precision of the transformed point is shown here for selected (x,y,z).\n",  // 67
        "    The points of system 1 are first transformed into a local rectangular system.\n",  // 68
        "    The points of system 2 are first transformed into a local rectangular system.\n",  // 69
        "        With origin at the point ",  // 70
        "        At that point its axes are tangent to the original system.\n\n",  // 71
    },
    // Italian.
    {
        "    File di riferimento: ",  // 0
        "\n    File da trasformare: ",  // 1
        "\n\n    Precisioni:\n",  // 2
        "\n       File di riferimento fisso\n",  // 3
        "\n       File da trasformare: Tutte uguali, indeterminate\n",  // 4
        "\n       Tutte uguali, indeterminate\n",  // 5
        "\n       File di riferimento fisso",  // 6
        "\n       File di riferimento:\n",  // 7
        "\n          Fotogrammi, planimetria: ",  // 8
        "\n           Fotogrammi, altimetria: ",  // 9
        "\n               Punti, planimetria: ",  // 10
        "\n                Punti, altimetria: ",  // 11
        "\n       File da trasformare: Uguale al file di riferimento",  // 12
        "\n       File da trasformare:\n",  // 13
        "    Con fattore di scala\n",  // 14
        "    Senza fattore di scala\n",  // 15
        "    Rotazioni W e Phi grandi\n",  // 16
        "    Forzare l'uso di varianze a priori\n",  // 17
        "\n    Unità dei giri: ",  // 18
        "Radianti\n",  // 19
        "Gradi centesimali\n",  // 20
        "Gradi sessagesimali\n",  // 21
        "    Centri di proiezione 1......... ",  // 22
        "    Centri di proiezione 2......... ",  // 23
        "    Centri di proiezione comuni.... ",  // 24
        "    Punti 1........................ ",  // 25
        "    Punti 2........................ ",  // 26
        "    Punti comuni................... ",  // 27
        "    Parametri di trasformazione dal sistema 2 al sistema 1\n\n",  // 28
        "              Criterio di trasformazione:\n",  // 29
        "              X1: Coordinate nel sistema 1\n",  // 30
        "              X2: Coordinate nel sistema 2\n",  // 31
        "             CG1: Centro di gravità ponderato del sistema 1\n",  // 32
        "             CG2: Centro di gravità ponderato del sistema 2\n",  // 33
        "               R: Matrice di giro\n",  // 34
        "               l: Fattore di scala\n",  // 35
        "   Traslazione\n     (CG1-CG2): ",  // 36
        "\n    Matrice di giro: ",  // 37
        "                     ",  // 38
        "    Centri di proiezione\n\n",  // 39
        "    Punti\n\n",  // 40
        "",  // 41 (not printed)
        "",  // 42 (not printed)
        "",  // 43 (not printed)
        "    Precisioni dei parametri della trasformazione\n\n",  // 44
        "    Traslazione    Tx,Ty      Tz\n",  // 45
        "    Traslazione     Tx        Ty        Tz\n",  // 46
        "  Nel sistema di riferimento\n",  // 47
        "  Nel sistema da trasformare\n",  // 48
        "\n    Giro (Un piccolo giro nel lato di riferimento)\n\n",  // 49
        "\n    Fattore di scala (precisione in relazione allo stesso fattore di scala)\n\n",  // 50
        "       in parti per 1:  ",  // 51
        "      in ppm:  ",  // 52
        "\n\n    ******----    Residui dei punti di controllo    ----******\n\n",  // 53
        "\n\n    ---- Residui nel sistema di riferimento ----\n\n",  // 54
        "\n\n    ---- Residui nel sistema da trasformare ----\n\n",  // 55
        "\n    FILE D'INFORMAZIONE DELLA TRASFORMAZIONE\n\n",  // 56
        "\n\n\n    ******-----------    RESIDUI    -----------******\n",  // 57
        "\n    (valori del file da transformare meno valori del file di riferimento)\n",  // 58
        "\n    Deviazione standard a posteriori",  // 59
        "\n    Deviazione standard a posteriori (in relazione alle precisioni a priori): ",  // 60
        "\n    Si ha forzato l'uso delle varianze a priori; questo valore non si utilizzerà.\n",  // 61
        "\n\n    ******----    Punti con maggiori residui   ----******\n",  // 62
        "\n\n\n    ******-----------    PRECISIONI    -----------******\n",  // 63
        " (CC.pp. e punti nel sistema da trasformare): ",  // 64
        " (CC.pp. e punti)\n        Nel sistema di riferimento: ",  // 65
        "        Nel sistema da trasformare: ",  // 66
        "\n    Vi sono le precisioni dei punti trasformati per alcuni (x,y,z) particolari.\n",  // 67
        "    I punti del sistema 1 si trasformano prima in un sistema rettangolare locale.\n",  // 68
        "    I punti del sistema 2 si trasformano prima in un sistema rettangolare locale.\n",  // 69
        "        Con origine nel punto ",  // 70
        "        In quel punto i suoi assi sono tangenti al sistema originale.\n\n",  // 71
    },
};

}  // namespace

// Hands out a pointer into constant data that lives as long as the program: the caller must
// neither free nor modify it, and calls from several threads do not disturb each other. An empty
// string can mean an entry out of range or one of the unprinted entries 41 to 43, and the caller
// cannot tell which from the result. For example, (1, 14) gives the English "With scale factor"
// line and (2, 14) the Italian one. The texts contain no format specifiers, so values that belong
// beside them have to be written separately.
const char* texto_informe(int idioma, int entrada) {
  // Both ends are checked before the table is touched, because entrada is signed: -1 would read
  // ahead of the language's row, and kEntradasInforme itself is already one past its last entry.
  // Returning an empty string instead of null lets the result be printed or measured without a
  // test.
  if (entrada < 0 || entrada >= kEntradasInforme) return "";
  // The whole || expression is the condition of the ?:, so 1 and 2 select their own row and any
  // other value, such as 0, 3 or -1, falls back to Spanish in row 0. An unknown language therefore
  // never indexes outside the table. A fourth language needs a larger first dimension and a
  // further test here; with only the row added, its number would still give the Spanish text.
  return kTextos[idioma == 1 || idioma == 2 ? idioma : 0][entrada];
}

}  // namespace ptransform
