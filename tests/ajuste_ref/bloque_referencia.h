// A simulated block as the reference checks see it: read straight from the
// files tools/genera_bloque.py writes (the subset of our formats it uses) and
// from its truth file, by code of its own, so that nothing of the engine or of
// our readers stands between the files and the reference model.
//
// Units: photo coordinates in the camera's photo units (mm), ground in m,
// angles in radians, rotations row-major ground -> image (image vector =
// R (X - X0)), mountings camera -> sensor. Times of the GPS/INS observations
// are relative to their set's reference time (the mean of the set's times).
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

namespace ajuste_ref {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;

struct Observacion {
  int foto, punto;  // indices into fotos / puntos
  double x, y;      // photo coordinates: measurement relation, principal point and camera distortion removed
};

struct Foto {
  std::string nombre;
  double c;  // principal distance
  Vec3 centro;  // approximate values (the file's), later the solution
  Mat3 R;
};

struct Punto {
  std::string nombre;
  Vec3 X;  // approximate values
  int apoyo = -1;  // index into apoyo, or -1
};

struct Apoyo {  // control or check point
  std::string nombre;
  Vec3 X, sigma;
  bool control[3], comprobacion[3];
};

struct ObservacionNav {
  int foto;
  double t;  // relative to the set's reference time
  bool hay_gps, hay_ins;
  Vec3 gps;
  Mat3 RI;  // observed attitude, ground -> sensor
};

struct Conjunto {
  std::string nombre;
  int tipo_gps, tipo_ins;  // 0, 1, 2; -1 no such observations
  double t_ref;
  Vec3 brazo;  // antenna offset, image frame
  std::vector<ObservacionNav> obs;
};

struct VerdadConjunto {
  int tipo_gps, tipo_ins;
  double t_ref;
  Vec3 desplazamiento, deriva_gps, deriva_ins, brazo;
  Mat3 montaje;
};

struct Verdad {
  std::map<std::string, std::pair<Vec3, Mat3>> fotos;
  std::map<std::string, Vec3> puntos;
  std::map<std::string, VerdadConjunto> conjuntos;
  bool hay_autocal = false;
  double radio_autocal = 0;
  std::vector<std::array<double, 4>> rejilla_autocal;  // x y dx dy
  std::vector<std::pair<std::string, std::string>> groseros;  // photograph, point
  std::vector<std::array<double, 2>> error_grosero;  // the error added to each (measurement units)
};

struct Trabajo {  // the job keys the reference reads
  double sigma_foto = 0, sigma_apoyo_pl = 0, sigma_apoyo_al = 0, sigma_gps_pl = 0, sigma_gps_al = 0;
  double sigma_ins_wf = 0, sigma_ins_k = 0;  // radians
  bool apoyo_ponderado = false;
};

struct Bloque {
  std::vector<Foto> fotos;
  std::vector<Punto> puntos;
  std::vector<Observacion> obs;
  std::vector<Apoyo> apoyo;
  std::vector<Conjunto> conjuntos;
  Trabajo trabajo;
  double unidad_medida = 1;  // photo units per measurement unit
  double sigma_foto = 0;     // a-priori photo sigma in photo units
  Vec3 extension_min{}, extension_max{};  // photo-coordinate extents (x, y)
  double radio_camara = 0;   // the camera's normalising radius, 0 when none
  Verdad verdad;
};

// Reads folder/bloque.{ini,fot,int,apr,apy,gps} and folder/verdad.txt. Throws
// std::runtime_error naming the file and line of anything it does not expect.
Bloque lee_bloque(const std::string& carpeta);

// Runs tools/genera_bloque.py with the given options into a fresh folder under
// the system's temporary directory and returns the folder. Throws on failure.
std::string simula_bloque(const std::string& nombre, const std::string& opciones);
// The folder of this process's simulated blocks (remove it when done).
std::string carpeta_simulaciones();

// Rotation helpers (row-major).
Mat3 matriz_opk(double omega, double phi, double kappa);  // Rz(kappa) Ry(phi) Rx(omega)
Mat3 cayley(const Vec3& g);                               // I + 2d[g]x + d[g]x^2, d = 1/(|g|^2/2 + 2)
Vec3 cayley_inverso(const Mat3& Q);                       // g with cayley(g) = Q
Mat3 producto(const Mat3& A, const Mat3& B);
Mat3 traspuesta(const Mat3& A);

}  // namespace ajuste_ref
