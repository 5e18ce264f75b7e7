// The general self-calibration terms and their vector fields: the term table
// (angular order m_j, polynomial order n_j, j = 1..12), the term value v_j, the
// two field forms, and the sums of terms. Used by modelo_autocalibracion.cpp
// for the observation columns; README.md beside this file has the complex form.
#pragma once
#include <cstdint>

// A correction or a derivative column on the image plane (x, y).
struct CampoAutocal {
  float x, y;
};

// Orders of general term j (1..12); 0 outside the range.
int32_t orden_angular(uint32_t j);
uint32_t orden_polinomio(uint32_t j);

// v_j = P(n_j) A(m_j) at normalised (x, y) with r2 = x^2 + y^2, P of the
// radial kind (1: in r^2, 2: in r; any other kind gives 0). Single precision.
float valor_termino_autocal(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);

// Form 1: v_j (x, y) and v_j (-y, x).
CampoAutocal campo_autocal_radial_1(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);
CampoAutocal campo_autocal_tangencial_1(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);
// Form 2: for j < 3 as form 1; for j >= 3, with P = P(n_j), a = A(m_j) P and
// c = A(-m_j) P, the complex product (a + i c)(x + i y), c negated when m_j >= 0
// (radial) or a negated when m_j < 0 (tangential).
CampoAutocal campo_autocal_radial_2(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);
CampoAutocal campo_autocal_tangencial_2(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);

using FuncionCampo = CampoAutocal (*)(uint8_t tipo_radial, uint32_t j, float x, float y, float r2);

// Sum over the set bits j - 1 of a 12-bit mask of coeficientes[j - 1] v_j.
float suma_correccion_general(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[12], float x, float y,
                              float r2);
// Sums of coeficientes[j - 1] times the form-2 radial or tangential field.
CampoAutocal suma_campo_radial(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[12], float x, float y,
                               float r2);
CampoAutocal suma_campo_tangencial(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[12], float x,
                                   float y, float r2);
