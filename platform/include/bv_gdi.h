// Painting of our platform layer: device contexts over cairo, invalid
// regions and WM_PAINT, brushes, fonts, text, device-independent bitmap
// output and cursors. Every window of a class owns a 32-bit backing surface;
// drawing goes there and the display shows it. Behaviour: docs/platform.md.
#pragma once
#include "bv_ventanas.h"

typedef struct BVContexto* HDC;
typedef uint32_t COLORREF;  // 0x00BBGGRR
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;      // whether the background still has to be erased
  RECT rcPaint;     // bounding box of the area to paint, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;          // 40
  LONG biWidth;          // pixels per row of the source
  LONG biHeight;         // rows; negative: top-down
  WORD biPlanes;         // 1
  WORD biBitCount;       // 32 (the only depth supported)
  DWORD biCompression;   // BI_RGB
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct tagRGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;
enum { BI_RGB = 0, DIB_RGB_COLORS = 0 };

// ---- Invalid regions and WM_PAINT --------------------------------------------
// A window with an invalid area gets WM_PAINT from GetMessageA/PeekMessageA
// once no posted message passes the filter (before timers). rect NULL: all.
BV_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL borrar);
BV_EXPORT BOOL ValidateRect(HWND hwnd, const RECT* rect);
BV_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL borrar);
// Sends WM_PAINT at once when the window has an invalid area.
BV_EXPORT BOOL UpdateWindow(HWND hwnd);
// A context clipped to the invalid area, which becomes valid; sends
// WM_ERASEBKGND first when the area was invalidated with erasing.
BV_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BV_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A context over the whole client area; ReleaseDC shows what was drawn.
BV_EXPORT HDC GetDC(HWND hwnd);
BV_EXPORT int ReleaseDC(HWND hwnd, HDC hdc);

// ---- Objects -----------------------------------------------------------------
enum { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
       DEFAULT_GUI_FONT = 17 };
BV_EXPORT HGDIOBJ GetStockObject(int cual);  // never to be deleted (DeleteObject ignores them)
BV_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
// A font of that family (UTF-16 name; NULL: "DejaVu Sans"), cell height in
// pixels (negative: character height) and weight (400 normal, 700 bold).
BV_EXPORT HFONT CreateFontW(int alto, int ancho, int escape, int orientacion, int peso, DWORD cursiva,
                            DWORD subrayado, DWORD tachado, DWORD juego, DWORD precision_salida,
                            DWORD precision_recorte, DWORD calidad, DWORD paso, const char16_t* familia);
BV_EXPORT BOOL DeleteObject(HGDIOBJ objeto);
// Selects a font into the context; returns the previous one.
BV_EXPORT HGDIOBJ SelectObject(HDC hdc, HGDIOBJ objeto);

enum { COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_BTNFACE = 15, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18 };
BV_EXPORT DWORD GetSysColor(int indice);

// ---- Drawing -----------------------------------------------------------------
BV_EXPORT int FillRect(HDC hdc, const RECT* rect, HBRUSH pincel);
enum { TA_LEFT = 0, TA_TOP = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum { TRANSPARENT = 1, OPAQUE = 2 };
BV_EXPORT UINT SetTextAlign(HDC hdc, UINT alineacion);
BV_EXPORT int SetBkMode(HDC hdc, int modo);
BV_EXPORT COLORREF SetTextColor(HDC hdc, COLORREF color);
BV_EXPORT COLORREF SetBkColor(HDC hdc, COLORREF color);
// Text in the selected font at (x, y) as the alignment says. TextOutA takes UTF-8.
BV_EXPORT BOOL TextOutW(HDC hdc, int x, int y, const char16_t* texto, int unidades);
BV_EXPORT BOOL TextOutA(HDC hdc, int x, int y, const char* texto, int bytes);
BV_EXPORT BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* texto, int unidades, SIZE* tamano);
// Copies a block of a 32-bit BI_RGB bitmap (bytes B, G, R, unused; rows of
// biWidth pixels; top-down when biHeight is negative) to (x, y) of the
// context. The block is (x_fuente, y_fuente) .. + (ancho, alto) of the source,
// whose rows are numbered from the first scan line given (primera, lineas
// rows at `bits`). Whatever lies outside the source rows given, the source
// width or the destination is left out. Returns the rows copied (0 for an
// unsupported header).
BV_EXPORT int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD ancho, DWORD alto, int x_fuente, int y_fuente,
                                UINT primera, UINT lineas, const void* bits, const BITMAPINFO* info, UINT uso);
// The colour of a pixel of the window's backing surface (CLR_INVALID outside): for tests.
#define CLR_INVALID 0xFFFFFFFFu
BV_EXPORT COLORREF bv_pixel_ventana(HWND hwnd, int x, int y);

// ---- Cursors ---------------------------------------------------------------
// Monochrome cursor from an AND and an XOR plane (1 bit per pixel, rows padded
// to 16 bits, top row first): AND 0 XOR 0 black, 0 1 white, 1 0 transparent,
// 1 1 inverted (shown black).
BV_EXPORT HCURSOR CreateCursor(HINSTANCE instancia, int x_activo, int y_activo, int ancho, int alto,
                               const void* plano_and, const void* plano_xor);
// A cursor (or icon) from 32-bit premultiplied-free ARGB pixels, top row first.
BV_EXPORT HCURSOR bv_crea_cursor_argb(int ancho, int alto, int x_activo, int y_activo, const uint32_t* argb);
// Stock cursors (instancia NULL): IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_HAND.
#define IDC_ARROW ((const char16_t*)(uintptr_t)32512)
#define IDC_IBEAM ((const char16_t*)(uintptr_t)32513)
#define IDC_WAIT ((const char16_t*)(uintptr_t)32514)
#define IDC_CROSS ((const char16_t*)(uintptr_t)32515)
#define IDC_HAND ((const char16_t*)(uintptr_t)32649)
BV_EXPORT HCURSOR LoadCursorW(HINSTANCE instancia, const char16_t* nombre);
// Reads a .cur file (icon directory of type 2, first image: 1-bit or 32-bit
// DIB with its AND mask, hot spot from the directory entry). NULL for a
// missing, unreadable or malformed file.
BV_EXPORT HCURSOR LoadCursorFromFileW(const char16_t* ruta);
BV_EXPORT BOOL DestroyCursor(HCURSOR cursor);  // stock cursors are kept
// The shape shown while the pointer is over the windows of this thread
// (NULL: none, the pointer is hidden); returns the previous one.
BV_EXPORT HCURSOR SetCursor(HCURSOR cursor);
BV_EXPORT HCURSOR GetCursor(void);
// Size, hot spot and ARGB pixels of a cursor (pixeles NULL: only the sizes). For tests.
BV_EXPORT BOOL bv_imagen_cursor(HCURSOR cursor, int* ancho, int* alto, int* x_activo, int* y_activo,
                                uint32_t* pixeles, size_t capacidad);
