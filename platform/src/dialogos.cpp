// Modal boxes of the window layer: MessageBoxW on a GtkMessageDialog and the
// open/save file dialogs on GtkFileChooserDialog. While one is shown the
// thread's own loop goes on (GetMessageA, DispatchMessageA), so timers,
// posted and sent messages keep being served, as with any modal loop.
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "fondo.h"

using namespace bvplataforma;

namespace {

// Shows message boxes and file choosers as modal dialogs and turns their GTK answers into the
// values Windows callers expect. Both kinds build a dialog, pass it to espera_respuesta, which
// pumps the thread's messages until there is an answer, and then destroy it. A message box is
// recorded before anything is shown, and a preset answer can replace the dialog altogether. File
// dialogs write their result back into the caller's structure and leave a failure code in
// ultimo_error.
std::atomic<DWORD> ultimo_error{0};
// Zero means that boxes are really shown; any other value is returned in their place.
std::atomic<int> respuesta_automatica{0};
// Guards ultima_caja and cajas, which change together.
std::mutex cerrojo_cajas;
std::u16string ultima_caja;
unsigned cajas = 0;

// Null leaves the dialog without a parent window.
GtkWindow* ventana_dueno(HWND dueno) {
  auto v = ventana(superior_de(dueno));
  return v && v->lienzo && v->lienzo->ventana_gtk ? GTK_WINDOW(v->lienzo->ventana_gtk) : nullptr;
}

// Runs the thread's loop until the dialog answers; a WM_QUIT taken meanwhile is put back.
int espera_respuesta(GtkDialog* d, HWND dueno) {
  struct Estado {
    bool hecho = false;
    int respuesta = GTK_RESPONSE_NONE;
  } estado;
  const gulong s = g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog*, int r, gpointer p) {
                                      auto* e = static_cast<Estado*>(p);
                                      e->hecho = true;
                                      e->respuesta = r;
                                      // Wakes the loop below, which may be waiting for a message.
                                      PostMessageA(nullptr, WM_NULL, 0, 0);
                                    }),
                                    &estado);
  HWND superior = dueno ? superior_de(dueno) : nullptr;
  // Only an owner that was enabled is disabled and later restored. A box opened over another finds
  // the owner already disabled and leaves it so.
  const bool desactiva = superior && IsWindowEnabled(superior);
  if (desactiva) EnableWindow(superior, FALSE);
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  gtk_widget_show_all(GTK_WIDGET(d));
  while (!estado.hecho) {
    MSG m;
    const BOOL r = GetMessageA(&m, nullptr, 0, 0);
    if (r == 0) {
      // Posted again so that the outer loop also sees the quit. The answer stays
      // GTK_RESPONSE_NONE, which the callers do not take as acceptance.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (r < 0) break;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // The handler points at estado on this stack frame, so it must be gone before the function
  // returns.
  g_signal_handler_disconnect(d, s);
  // Done while the dialog still exists, so the owner can take the focus back when the caller
  // destroys it.
  if (desactiva) EnableWindow(superior, TRUE);
  return estado.respuesta;
}

// The pairs of a filter in the double-zero format.
std::vector<std::pair<std::u16string, std::u16string>> pares_filtro(const char16_t* f) {
  std::vector<std::pair<std::u16string, std::u16string>> r;
  if (!f) return r;
  // Reads description and pattern in turn up to an empty string. "Text", "*.txt" and an empty
  // string give one pair; a description without a pattern is dropped, and at most 64 pairs are
  // read.
  for (int n = 0; *f && n < 64; ++n) {
    std::u16string desc = f;
    f += desc.size() + 1;
    if (!*f) break;
    std::u16string patron = f;
    f += patron.size() + 1;
    r.emplace_back(std::move(desc), std::move(patron));
  }
  return r;
}

BOOL dialogo_fichero(OPENFILENAMEW* o, bool guardar) {
  // Cleared at the start, so a cancelled dialog returns FALSE with code 0 and can be told from a
  // path that did not fit.
  ultimo_error = 0;
  if (!o || !o->lpstrFile || o->nMaxFile == 0 || !fondo_en_hilo_interfaz()) return FALSE;
  const std::string titulo = o->lpstrTitle ? utf8(std::u16string(o->lpstrTitle)) : "";
  GtkWidget* w = gtk_file_chooser_dialog_new(titulo.c_str(), ventana_dueno(o->hwndOwner),
                                             guardar ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                             "_Cancel", GTK_RESPONSE_CANCEL, guardar ? "_Save" : "_Open",
                                             GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(w);
  gtk_dialog_set_default_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
  if (guardar) gtk_file_chooser_set_do_overwrite_confirmation(fc, (o->Flags & OFN_OVERWRITEPROMPT) != 0);
  std::vector<GtkFileFilter*> filtros;
  for (auto& [desc, patrones] : pares_filtro(o->lpstrFilter)) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, utf8(desc).c_str());
    size_t i = 0;
    // Splits at semicolons and skips empty pieces. For "*.a;*.b", i goes 0, 4, 8, and 8 is past
    // the length of 7.
    while (i <= patrones.size()) {
      size_t j = patrones.find(u';', i);
      if (j == std::u16string::npos) j = patrones.size();
      if (j > i) gtk_file_filter_add_pattern(f, utf8(patrones.substr(i, j - i)).c_str());
      i = j + 1;
    }
    gtk_file_chooser_add_filter(fc, f);
    // The chooser owns the filters; these pointers only serve to match positions later.
    filtros.push_back(f);
  }
  // nFilterIndex counts from 1, and 0 leaves the choice to the chooser.
  if (o->nFilterIndex >= 1 && o->nFilterIndex <= filtros.size()) gtk_file_chooser_set_filter(fc, filtros[o->nFilterIndex - 1]);
  // The proposed path: its folder, and its name when it is not a pattern.
  std::u16string propuesta(o->lpstrFile, std::char_traits<char16_t>::length(o->lpstrFile));
  if (propuesta.size() >= o->nMaxFile) propuesta.clear();
  const size_t barra = propuesta.find_last_of(u"/\\");
  // The separator stays with the folder, so "/a.txt" gives "/" and not an empty folder.
  const std::u16string carpeta = barra == std::u16string::npos ? u"" : propuesta.substr(0, barra + 1);
  const std::u16string nombre = barra == std::u16string::npos ? propuesta : propuesta.substr(barra + 1);
  // The folder of the proposed path wins over lpstrInitialDir.
  if (!carpeta.empty()) gtk_file_chooser_set_current_folder(fc, utf8(carpeta).c_str());
  else if (o->lpstrInitialDir) gtk_file_chooser_set_current_folder(fc, utf8(std::u16string(o->lpstrInitialDir)).c_str());
  if (!nombre.empty() && nombre.find_first_of(u"*?") == std::u16string::npos) {
    // A file to save may not exist yet, so only its name is proposed; for opening, the file itself
    // is selected.
    if (guardar) gtk_file_chooser_set_current_name(fc, utf8(nombre).c_str());
    else gtk_file_chooser_set_filename(fc, utf8(propuesta).c_str());
  }
  const int r = espera_respuesta(GTK_DIALOG(w), o->hwndOwner);
  BOOL hecho = FALSE;
  if (r == GTK_RESPONSE_ACCEPT) {
    gchar* f = gtk_file_chooser_get_filename(fc);
    const std::u16string ruta = utf16(f);
    g_free(f);
    GtkFileFilter* elegido = gtk_file_chooser_get_filter(fc);
    for (size_t i = 0; i < filtros.size(); ++i)
      if (filtros[i] == elegido) o->nFilterIndex = DWORD(i + 1);
    // The length must leave room for the terminator, and must fit in 16 bits because the two
    // offsets below are WORDs.
    if (ruta.empty() || ruta.size() >= o->nMaxFile || ruta.size() > 0xFFFF) {
      ultimo_error = FNERR_BUFFERTOOSMALL;
    } else {
      ruta.copy(o->lpstrFile, ruta.size());
      o->lpstrFile[ruta.size()] = 0;
      const size_t b = ruta.find_last_of(u"/\\");
      o->nFileOffset = WORD(b == std::u16string::npos ? 0 : b + 1);
      const size_t punto = ruta.find_last_of(u'.');
      // "/tmp/a.txt" gives name offset 5 and extension 7. A dot in a folder does not count, and
      // without an extension the offset is that of the terminator.
      o->nFileExtension = WORD(punto != std::u16string::npos && punto >= o->nFileOffset ? punto + 1 : ruta.size());
      hecho = TRUE;
    }
  }
  gtk_widget_destroy(w);
  return hecho;
}

}  // namespace

// Zero goes back to showing boxes.
BV_EXPORT void bv_cajas_automaticas(int respuesta) { respuesta_automatica = respuesta; }

// Returns how many boxes have been asked for, shown or not. The text is cut to capacidad - 1
// units, and a null buffer asks for the count alone.
BV_EXPORT unsigned bv_ultima_caja(char16_t* texto, int capacidad) {
  std::lock_guard<std::mutex> l(cerrojo_cajas);
  if (texto && capacidad > 0) {
    const size_t k = std::min(ultima_caja.size(), size_t(capacidad - 1));
    ultima_caja.copy(texto, k);
    texto[k] = 0;
  }
  return cajas;
}

BV_EXPORT int MessageBoxW(HWND dueno, const char16_t* texto, const char16_t* titulo, UINT tipo) {
  {
    // The lock ends with this block. The loop below can dispatch a message that opens another box,
    // which would deadlock on a lock still held.
    std::lock_guard<std::mutex> l(cerrojo_cajas);
    ++cajas;
    ultima_caja = texto ? texto : u"";
  }
  // Comes before the thread check, so preset answers work from any thread.
  if (const int r = respuesta_automatica.load()) return r;
  if (!fondo_en_hilo_interfaz()) return 0;
  GtkMessageType mt = GTK_MESSAGE_OTHER;
  // The icon and the buttons sit in separate nibbles: 0x24 is icon 0x20 with buttons 4.
  switch (tipo & 0xF0) {
    case MB_ICONERROR: mt = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: mt = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: mt = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: mt = GTK_MESSAGE_INFO; break;
    default: break;
  }
  const UINT botones = tipo & 0x0F;
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* w = gtk_message_dialog_new(ventana_dueno(dueno), GTK_DIALOG_DESTROY_WITH_PARENT, mt, GTK_BUTTONS_NONE,
                                        "%s", texto ? utf8(std::u16string(texto)).c_str() : "");
  gtk_window_set_title(GTK_WINDOW(w), titulo ? utf8(std::u16string(titulo)).c_str() : "");
  if (botones == MB_OKCANCEL) {
    gtk_dialog_add_buttons(GTK_DIALOG(w), "_Cancel", IDCANCEL, "_OK", IDOK, nullptr);
  } else if (botones == MB_YESNO) {
    gtk_dialog_add_buttons(GTK_DIALOG(w), "_No", IDNO, "_Yes", IDYES, nullptr);
  } else {
    gtk_dialog_add_buttons(GTK_DIALOG(w), "_OK", IDOK, nullptr);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(w), botones == MB_YESNO ? IDYES : IDOK);
  const int r = espera_respuesta(GTK_DIALOG(w), dueno);
  gtk_widget_destroy(w);
  // GTK's own answers, such as closing the window, are negative and cannot match these. They
  // become the refusing button, or IDOK when OK is the only one.
  if (r == IDOK || r == IDCANCEL || r == IDYES || r == IDNO) return r;
  return botones == MB_OKCANCEL ? IDCANCEL : (botones == MB_YESNO ? IDNO : IDOK);
}

BV_EXPORT BOOL GetOpenFileNameW(OPENFILENAMEW* o) { return dialogo_fichero(o, false); }
BV_EXPORT BOOL GetSaveFileNameW(OPENFILENAMEW* o) { return dialogo_fichero(o, true); }
// Tells the result of the last file dialog; reading it does not clear it.
BV_EXPORT DWORD CommDlgExtendedError(void) { return ultimo_error; }
