// Plain types of the platform layer: rectangles, pixel surfaces, handles and
// the messages the window tree delivers.
#pragma once
#include <cstdint>

struct PlatRect {
  int x, y, w, h;
};
struct PlatPoint {
  int x, y;
};

// 32-bit pixels 0x00RRGGBB, rows of stride pixels.
struct PlatSurface {
  int w, h, stride;
  uint32_t* px;
};

// Handles are an index and a generation: a handle whose object is gone never
// names another one, and every call on it does nothing.
using PlatWin = uint32_t;
using PlatMenu = uint32_t;
using PlatFont = uint32_t;

enum class PlatRop { Copy, Invert };

enum class PlatKind {
  TopLevel,
  Popup,  // a top-level without frame (menus, drop-down lists, tips)
  Child,
  PushButton,
  CheckBox,
  Radio,
  GroupBox,
  Static,
  Edit,
  ComboList,
  Progress,
  UpDown,
  ToolBar,
};

enum : uint32_t {
  PLAT_VISIBLE = 1,
  PLAT_DISABLED = 2,
  PLAT_SUNKEN_EDGE = 4,
  PLAT_ALWAYS_ON_TOP = 8,
  PLAT_CLIP_CHILDREN = 16,
};

enum class PlatMsgKind {
  None,
  Quit,
  Destroy,
  Close,
  SetCursor,     // a: hit
  NcButtonDown,  // a: button, b: hit, x y: client coordinates
  NcButtonUp,
  ButtonDown,  // a: button 1 left, 2 middle, 3 right; x y: client coordinates
  ButtonUp,
  MouseMove,
  Size,  // a: client width, b: client height
  Paint,
  SetFocus,
  KillFocus,
  KeyDown,  // a: virtual key, b: character the key gives (0 none)
  KeyUp,    // a: virtual key
  Char,     // a: character
  Timer,    // a: timer id
  VScroll,  // a: 0 line up, 1 line down, 2 page up, 3 page down, 4 thumb released, 5 thumb dragged; b: position
  InitMenuPopup,  // menu: the sub-menu about to open
  MenuSelect,
  Command,        // a: id, ctl: control (0 for a menu), notify
  NotifyUpDown,   // ctl, a: control id, b: delta (+1 up, -1 down); answer 0 allows
  NotifyToolTip,  // a: command id; the answer is the text (const char*), 0 none
  MenuKey,        // to a form: a, the bar entry its mnemonic (Alt+letter) or F10 opens
  MouseLeave,     // to a control: the pointer left it
};

enum class PlatHit { Nowhere, Client, Border, Menu, ScrollBar };

enum class PlatNotify { None, Clicked, SetFocus, KillFocus, Change, DropDown, SelChange, CloseUp };

struct PlatMsg {
  PlatWin win = 0;
  PlatMsgKind kind = PlatMsgKind::None;
  int x = 0, y = 0;
  int a = 0, b = 0;
  PlatWin ctl = 0;
  PlatNotify notify = PlatNotify::None;
  PlatMenu menu = 0;
};

enum class PlatCursor { Wait, Arrow, IBeam, Cross, SizeWE, SizeNS, SizeAll };

enum class PlatBackend { Headless, X11 };

struct PlatConfig {
  PlatBackend backend = PlatBackend::Headless;
  int screen_w = 1280, screen_h = 1024;  // the headless screen
};

inline bool plat_rect_contains(PlatRect r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}
PlatRect plat_rect_intersect(PlatRect a, PlatRect b);
