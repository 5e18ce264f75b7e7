// Which chapters and sections the output options ask for (ContenidoInforme,
// ContenidoEstadisticas of OpcionesSalida). The frames and the HTML index use
// the same predicates, so a section and its index entry never disagree.
#include "servicios_informes.h"

namespace blockadj {
namespace {
constexpr uint32_t kLeyenda = kInfResFotos | kInfElevados | kInfCentros | kInfPuntos | kInfPrecCentros;
constexpr uint32_t kLeyendaHtml = kInfResFotos | kInfElevados | kInfCentros | kInfPuntos | kInfPrecPuntos;
uint32_t alguno(uint32_t palabra, uint32_t bits) { return (palabra & bits) != 0 ? 1u : 0u; }
}  // namespace

uint32_t pide_leyenda(const OpcionesSalida* o) { return alguno(o->contenido_informe, kLeyenda); }
uint32_t pide_leyenda_html(const uint32_t* contenido) { return alguno(*contenido, kLeyendaHtml); }
uint32_t pide_residuos(const OpcionesSalida* o) { return alguno(o->contenido_informe, 0xFFFFu); }
uint32_t pide_parametros(const OpcionesSalida* o) { return alguno(o->contenido_informe, 0xF0000u); }
uint32_t pide_precisiones(const OpcionesSalida* o) { return alguno(o->contenido_informe, 0x700000u); }
uint32_t pide_precisiones_std(const OpcionesSalida* o) { return alguno(o->contenido_estadisticas, 0x70000u); }
uint32_t pide_covarianzas_std(const OpcionesSalida* o) { return alguno(o->contenido_estadisticas, 0x780000u); }

}  // namespace blockadj
