// The option list against a std::list model (growth past 8, 12 and 18 nodes,
// removals at the head, middle and tail), and the selection mode's sequences
// with a drawing fake that records every redraw.
#include <gtest/gtest.h>

#include <list>
#include <random>
#include <tuple>

#include "BVcrt.h"
#include "panel_opciones.h"

namespace {

using plotpanel::kNinguno;
using plotpanel::ListaOpciones;
using Nodo = std::tuple<uint32_t, uint32_t, uint32_t>;  // element, kind, value

std::vector<Nodo> recorre(const ListaOpciones& l) {
  std::vector<Nodo> v;
  uint32_t anterior = kNinguno;
  for (uint32_t i = l.cabeza(); i != kNinguno; i = l.siguiente(i)) {
    EXPECT_EQ(l.anterior(i), anterior);  // back links agree
    anterior = i;
    v.emplace_back(l.elemento(i), l.tipo(i), l.valor(i));
  }
  return v;
}

std::vector<Nodo> punteros(const strGra_LinkedOpcionE* o) {
  std::vector<Nodo> v;
  const strGra_LinkedOpcionE* anterior = nullptr;
  for (; o != nullptr; o = o->siguiente) {
    EXPECT_EQ(o->anterior, anterior);
    anterior = o;
    v.emplace_back(o->elemento, o->tipo, o->valor);
  }
  return v;
}

// The model: the same rules on a std::list.
struct Modelo {
  std::list<Nodo> l;
  int pon(uint32_t e, uint32_t t, uint32_t v) {
    auto primero = l.end();
    for (auto it = l.begin(); it != l.end(); ++it)
      if (std::get<0>(*it) == e) {
        if (primero == l.end()) primero = it;
        if (std::get<1>(*it) == t) {
          std::get<2>(*it) = v;
          return 1;
        }
      }
    l.insert(primero == l.end() ? l.begin() : primero, Nodo{e, t, v});
    return 0;
  }
  void quita(uint32_t e, uint32_t t) {
    for (auto it = l.begin(); it != l.end(); ++it)
      if (std::get<0>(*it) == e && std::get<1>(*it) == t) {
        l.erase(it);
        return;
      }
  }
};

TEST(ListaOpciones, ComoElModeloTrasCadaPaso) {
  std::mt19937 azar(99);
  for (int ronda = 0; ronda < 40; ++ronda) {
    ListaOpciones l;
    Modelo m;
    std::uniform_int_distribution<uint32_t> elemento(0, ronda < 20 ? 6 : 30), tipo(0, 2), valor(1, 2);
    for (int paso = 0; paso < 200; ++paso) {
      uint32_t e = elemento(azar), t = tipo(azar);
      if (azar() % 3 != 0) {
        uint32_t v = valor(azar);
        ASSERT_EQ(l.pon(e, t, v), m.pon(e, t, v));
      } else {
        l.quita(l.busca(e, t));
        m.quita(e, t);
      }
      ASSERT_EQ(recorre(l), std::vector<Nodo>(m.l.begin(), m.l.end())) << "round " << ronda << " step " << paso;
      ASSERT_EQ(punteros(l.enlaza()), std::vector<Nodo>(m.l.begin(), m.l.end()));
      // The nodes of one element stay together.
      std::vector<Nodo> v = recorre(l);
      for (size_t a = 0; a < v.size(); ++a)
        for (size_t b = a + 2; b < v.size(); ++b) {
          if (std::get<0>(v[a]) == std::get<0>(v[b])) {
            ASSERT_EQ(std::get<0>(v[a + 1]), std::get<0>(v[a]));
          }
        }
    }
  }
}

TEST(ListaOpciones, CrecimientoDeOchoADoceYDieciocho) {
  ListaOpciones l;
  std::vector<uint32_t> capacidades;
  for (uint32_t e = 0; e < 19; ++e) {
    ASSERT_EQ(l.pon(e, 1, 1), 0);
    capacidades.push_back(l.capacidad());
  }
  EXPECT_EQ(capacidades[7], 8u);
  EXPECT_EQ(capacidades[8], 12u);   // the ninth node
  EXPECT_EQ(capacidades[12], 18u);
  EXPECT_EQ(capacidades[18], 27u);
  EXPECT_EQ(recorre(l).size(), 19u);
  // A failed growth keeps the list.
  ListaOpciones f;
  for (uint32_t e = 0; e < 8; ++e) f.pon(e, 1, 1);
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(f.pon(8, 1, 1), -2);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(recorre(f).size(), 8u);
  // Head, middle and tail removals.
  for (uint32_t i : {l.cabeza(), l.siguiente(l.siguiente(l.cabeza()))}) l.quita(i);
  uint32_t ultimo = l.cabeza();
  while (l.siguiente(ultimo) != kNinguno) ultimo = l.siguiente(ultimo);
  l.quita(ultimo);
  EXPECT_EQ(recorre(l).size(), 16u);
  l.quita(kNinguno);
  l.quita(1000);
  EXPECT_EQ(recorre(l).size(), 16u);
}

// Records every redraw: the area's elements and the selection values in force.
struct Fake : plotpanel::DibujoSeleccion {
  std::vector<std::vector<uint32_t>> cerca;  // candidates answered per click
  size_t clic = 0;
  std::vector<std::string> trazas;
  bool candidatos(int32_t, int32_t, float, uint32_t** ids, uint32_t* n) override {
    const std::vector<uint32_t>& c = cerca[std::min(clic++, cerca.size() - 1)];
    *n = uint32_t(c.size());
    *ids = static_cast<uint32_t*>(bv_malloc(c.size() * 4 + 4));
    std::copy(c.begin(), c.end(), *ids);
    return true;
  }
  static std::string lista(const strGra_LinkedOpcionE* o) {
    std::string s;
    for (; o != nullptr; o = o->siguiente)
      s += std::to_string(o->elemento) + ":" + std::to_string(o->tipo) + "=" + std::to_string(o->valor) + " ";
    return s;
  }
  void redibuja_zona(const strGra_LinkedOpcionE* zona, const strGra_LinkedOpcionE* todas) override {
    trazas.push_back("zona " + lista(zona) + "| " + lista(todas));
  }
  void redibuja_todo_opciones(const strGra_LinkedOpcionE* todas) override { trazas.push_back("todo " + lista(todas)); }
};

std::string valores(plotpanel::Seleccion& s) { return Fake::lista(s.opciones().enlaza()); }

TEST(Seleccion, UnElementoSeSeleccionaYSeDeselecciona) {
  Fake f;
  f.cerca = {{4}};
  plotpanel::Seleccion s(f);
  s.entra();
  s.clic_izquierdo(10, 10);
  EXPECT_EQ(valores(s), "4:1=1 ");
  EXPECT_FALSE(s.pendiente());
  s.clic_izquierdo(10, 10);
  EXPECT_EQ(valores(s), "");
  // The last redraw erased its highlight: the area of 4, drawn without options.
  EXPECT_EQ(f.trazas.back(), "zona 4:0=0 | ");
  EXPECT_TRUE(s.activa());  // the mode stays on
}

TEST(Seleccion, TresCandidatosConElBotonDerecho) {
  Fake f;
  f.cerca = {{1, 2, 3}};
  plotpanel::Seleccion s(f);
  s.entra();
  s.pon_opcion_elemento(2, 1, 1, false);  // 2 was selected before
  s.clic_izquierdo(0, 0);
  EXPECT_EQ(valores(s), "1:1=2 2:1=1 ");
  EXPECT_EQ(s.estado_paso(), 1u);
  s.clic_derecho();
  EXPECT_EQ(valores(s), "2:1=2 ");
  EXPECT_EQ(s.estado_paso(), 2u);
  // The full redraw still listed 1 (kind 0): its highlight's area is drawn again.
  EXPECT_EQ(f.trazas.back(), "todo 1:0=0 2:1=2 ");
  s.clic_derecho();
  EXPECT_EQ(valores(s), "3:1=2 2:1=1 ");
  s.clic_derecho();  // past the last: every one in its earlier state
  EXPECT_EQ(valores(s), "2:1=1 ");
  EXPECT_FALSE(s.pendiente());
  EXPECT_EQ(f.trazas.back(), "todo 3:0=0 2:1=1 ");
  s.clic_derecho();  // nothing pending: nothing
  EXPECT_EQ(f.trazas.size(), 4u);
}

TEST(Seleccion, EscapeConCandidatoSeleccionadoAntes) {
  Fake f;
  f.cerca = {{5, 6}};
  plotpanel::Seleccion s(f);
  s.entra();
  s.pon_opcion_elemento(5, 1, 1, false);
  s.pon_opcion_elemento(9, 1, 1, false);
  s.clic_izquierdo(0, 0);
  EXPECT_EQ(valores(s), "9:1=1 5:1=2 ");
  EXPECT_TRUE(s.escape());  // leaves the mode, 5 selected again
  EXPECT_FALSE(s.activa());
  EXPECT_EQ(valores(s), "9:1=1 5:1=1 ");
  EXPECT_FALSE(s.escape());  // the second Esc removes every selection
  EXPECT_EQ(valores(s), "");
  EXPECT_EQ(f.trazas.back(), "todo 9:0=0 5:0=0 ");
}

TEST(Seleccion, BorrarAlRecorrerNoSaltaNodosMovidos) {
  Fake f;
  plotpanel::Seleccion s(f);
  // Several elements with two kinds each, so removals move the pool's last
  // node into the slot just looked at.
  for (uint32_t e = 0; e < 10; ++e) {
    s.pon_opcion_elemento(e, 1, 1, false);
    if (e % 2) s.pon_opcion_elemento(e, 7, 3, false);
  }
  s.borra_seleccion();
  std::string r = valores(s);
  EXPECT_EQ(r.find(":1="), std::string::npos) << r;
  EXPECT_EQ(s.opciones().tamano(), 5u);
  // One redraw; every element that lost its selection was in its area.
  ASSERT_EQ(f.trazas.size(), 1u);
  for (uint32_t e = 0; e < 10; e += 2) EXPECT_NE(f.trazas[0].find(std::to_string(e) + ":0=0"), std::string::npos);
  s.reinicia();
  EXPECT_EQ(s.opciones().capacidad(), 0u);
}

}  // namespace
