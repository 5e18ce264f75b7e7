// Standard controls, menus and file dialogs of our platform layer. Each
// control class is the toolkit's own widget behind a window of the layer, and
// speaks the messages below; notifications go to the parent as WM_COMMAND
// (control id | code << 16, lParam = the control) or WM_NOTIFY (NMHDR).
// Behaviour and the toolkit look: docs/platform.md.
#pragma once
#include "bv_gdi.h"

// Class names (registered when the display is opened).
#define WC_BUTTONW u"Button"
#define WC_COMBOBOXW u"ComboBox"
#define WC_EDITW u"Edit"
#define WC_STATICW u"Static"
#define WC_TREEVIEWW u"SysTreeView32"
#define BV_WC_BARRAMENUW u"BvMenuBar"  // a menu bar inside a child window (ours)

typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR;
#define NM_CLICK ((UINT)-2)

// ---- Push buttons ----------------------------------------------------------
enum { BS_PUSHBUTTON = 0x0000, BS_ICON = 0x0040 };
enum { BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3, BM_SETIMAGE = 0x00F7 };
enum { BST_PUSHED = 0x0004, IMAGE_ICON = 1, BN_CLICKED = 0 };
// A left press and a release over the button send the parent BN_CLICKED. The
// button's window gets WM_LBUTTONDOWN/UP first, so a subclass can take them.
// BM_SETSTATE (wParam TRUE pressed) returns 0; BM_SETIMAGE (IMAGE_ICON, HICON)
// shows the icon and returns the previous one.

// ---- Drop-down combo boxes -------------------------------------------------
enum { CBS_DROPDOWNLIST = 0x0003 };
enum { CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
       CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E };
enum { CB_ERR = -1, CBN_SELCHANGE = 1 };
// CB_ADDSTRING (lParam const char16_t*) appends and returns the index;
// CB_SETCURSEL (-1 clears) does not notify; a choice of the user sends
// CBN_SELCHANGE. The window's height is that of the dropped list, as
// callers give it; the closed box keeps the toolkit's height within it.

// ---- Edit boxes ------------------------------------------------------------
enum { ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_AUTOHSCROLL = 0x0080 };
enum { EN_CHANGE = 0x0300 };
// Text through SetWindowTextW / GetWindowTextW / WM_SETTEXT / WM_GETTEXT.

// ---- Static text -----------------------------------------------------------
enum { SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002 };

// ---- Tree views (root items with check boxes) ------------------------------
typedef struct BVElementoArbol* HTREEITEM;
#define TVI_ROOT ((HTREEITEM)(intptr_t)-0x10000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(intptr_t)-0x0FFFE)
enum { TVS_HASBUTTONS = 0x0001, TVS_CHECKBOXES = 0x0100, TVS_FULLROWSELECT = 0x1000 };
enum {
  TVM_INSERTITEMA = 0x1100,
  TVM_DELETEITEM = 0x1101,
  TVM_GETCOUNT = 0x1105,
  TVM_GETNEXTITEM = 0x110A,
  TVM_GETITEMA = 0x110C,
  TVM_SETITEMA = 0x110D,
  TVM_HITTEST = 0x1111,
  TVM_GETITEMSTATE = 0x1127,
  TVM_INSERTITEMW = 0x1132,
  TVM_GETITEMW = 0x113E,
  TVM_SETITEMW = 0x113F,
};
enum { TVGN_ROOT = 0x0000, TVGN_NEXT = 0x0001 };
enum { TVIF_TEXT = 0x0001, TVIF_IMAGE = 0x0002, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008, TVIF_HANDLE = 0x0010,
       TVIF_SELECTEDIMAGE = 0x0020, TVIF_CHILDREN = 0x0040 };
enum { TVIS_STATEIMAGEMASK = 0xF000 };
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
enum { TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004, TVHT_ONITEMINDENT = 0x0008,
       TVHT_ONITEMBUTTON = 0x0010, TVHT_ONITEMRIGHT = 0x0020, TVHT_ONITEMSTATEICON = 0x0040 };

typedef struct tagTVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;       // state image (1 unchecked, 2 checked) in bits 12-15
  UINT stateMask;
  char16_t* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMW;
typedef struct tagTVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char* pszText;    // UTF-8
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMA;
typedef struct tagTVINSERTSTRUCTW {
  HTREEITEM hParent;       // TVI_ROOT (only root items are kept)
  HTREEITEM hInsertAfter;  // TVI_LAST, TVI_FIRST or an item
  TVITEMW item;
} TVINSERTSTRUCTW;
typedef struct tagTVHITTESTINFO {
  POINT pt;         // client coordinates of the tree window
  UINT flags;       // TVHT_*
  HTREEITEM hItem;
} TVHITTESTINFO;
// A left click on the tree sends the parent NM_CLICK (WM_NOTIFY) first; when
// the click was on an item's check box, the box toggles after NM_CLICK
// returns. The space bar toggles the focused item's box without NM_CLICK.

// ---- Menus -----------------------------------------------------------------
// A menu is a list of items (text, id, flags, submenu). A menu bar control
// (BV_WC_BARRAMENUW) shows a menu set with BV_MB_PONMENU (lParam = HMENU,
// borrowed); choosing an item sends WM_COMMAND (id, code 0, lParam 0) to the
// menu bar window itself.
enum { MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_POPUP = 0x0010,
       MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800 };
enum { MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_STRING = 0x0040 };
enum { MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003 };
#define BV_MFS_OCULTO 0x80000000u  // ours: the item is not shown
typedef struct tagMENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  UINT_PTR dwItemData;
  const char16_t* dwTypeData;
  UINT cch;
  void* hbmpItem;
} MENUITEMINFOW;
enum { BV_MB_PONMENU = 0x0B01 };
BV_EXPORT HMENU CreateMenu(void);
BV_EXPORT HMENU CreatePopupMenu(void);
BV_EXPORT BOOL DestroyMenu(HMENU menu);  // with its submenus
// MF_POPUP: id is an HMENU, which the menu then owns.
BV_EXPORT BOOL AppendMenuW(HMENU menu, UINT opciones, UINT_PTR id, const char16_t* texto);
BV_EXPORT BOOL SetMenuItemInfoW(HMENU menu, UINT elemento, BOOL por_posicion, const MENUITEMINFOW* info);
BV_EXPORT int GetMenuItemCount(HMENU menu);
// Previous state (MF_GRAYED bits), -1 for an unknown item.
BV_EXPORT int EnableMenuItem(HMENU menu, UINT elemento, UINT opciones);
// Shows the changes of a menu set in a menu bar window.
BV_EXPORT BOOL DrawMenuBar(HWND barra);

// ---- File dialogs ----------------------------------------------------------
typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char16_t* lpstrFilter;   // pairs of description and pattern(s) (';'), each ended by 0, then a final 0
  char16_t* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;            // 1-based pair shown first; the pair chosen on return
  char16_t* lpstrFile;           // proposed path in, chosen path out
  DWORD nMaxFile;                // capacity of lpstrFile in units
  char16_t* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char16_t* lpstrInitialDir;
  const char16_t* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;              // where the file name starts in lpstrFile
  WORD nFileExtension;           // just after the last dot of the name; the end when there is none
  const char16_t* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const char16_t* lpTemplateName;
} OPENFILENAMEW;
enum { OFN_OVERWRITEPROMPT = 0x00000002, OFN_PATHMUSTEXIST = 0x00000800, OFN_FILEMUSTEXIST = 0x00001000 };
enum { FNERR_BUFFERTOOSMALL = 0x3003 };
// Modal; the thread's messages go on being dispatched meanwhile. FALSE when
// cancelled, without a display, or when the chosen path does not fit in
// nMaxFile (CommDlgExtendedError then gives FNERR_BUFFERTOOSMALL).
BV_EXPORT BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BV_EXPORT BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
BV_EXPORT DWORD CommDlgExtendedError(void);
