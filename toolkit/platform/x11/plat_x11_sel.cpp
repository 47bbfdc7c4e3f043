// Copy and paste with other programs: the CLIPBOARD and PRIMARY selections,
// owned by an unmapped window of ours, offered as UTF-8 or Latin-1 text.
#include <X11/Xatom.h>
#include <poll.h>

#include "toolkit/platform/plat_win.h"
#include "toolkit/platform/x11/plat_x11_internal.h"

namespace {

Atom atom_of(PlatSelection which) {
  return which == PlatSelection::Clipboard ? plat_x11().clipboard : XA_PRIMARY;
}

// Slot in offered and owned for a selection atom. The result is -1 for any other atom, so callers
// test it before indexing.
int index_of(Atom sel) {
  PlatX11& x = plat_x11();
  if (sel == x.clipboard) return 0;
  if (sel == XA_PRIMARY) return 1;
  return -1;
}

// Asks the owner for the text as that target; false on refusal or timeout.
bool convert(Atom sel, Atom target, std::string* out) {
  PlatX11& x = plat_x11();
  // Clears what an earlier transfer may have left, so that the text read below can only come from
  // this request.
  XDeleteProperty(x.dpy, x.util, x.incoming);
  XConvertSelection(x.dpy, sel, target, x.incoming, x.util, x.last_time);
  XFlush(x.dpy);
  XEvent ev;
  bool came = false;
  // A second at most: the owner may hang or have gone.
  for (int i = 0; i < 100 && !came; i++) {
    // Takes only the SelectionNotify of our window out of the queue; all other events stay there
    // for the normal event loop. Each round waits 10 ms at most, and 100 rounds make up the
    // second.
    if (XCheckTypedWindowEvent(x.dpy, x.util, SelectionNotify, &ev)) {
      came = true;
      break;
    }
    pollfd p{ConnectionNumber(x.dpy), POLLIN, 0};
    poll(&p, 1, 10);
  }
  // An owner that cannot supply the target answers with property None (0), which is a refusal and
  // not an empty text.
  if (!came || ev.xselection.property == 0) return false;
  Atom type;
  int format;
  unsigned long n, left;
  unsigned char* data = nullptr;
  // Field texts are short: up to 256 kB, at once (no incremental transfer).
  if (XGetWindowProperty(x.dpy, x.util, x.incoming, 0, 65536, True, AnyPropertyType, &type, &format, &n, &left,
                         &data) != Success)
    return false;
  // The owner chooses the type it really stores, so the type is checked and not assumed from the
  // target. Format 8 means that n counts bytes, which the copy into raw relies on.
  bool ok = data && format == 8 && (type == x.utf8 || type == XA_STRING || type == x.text);
  if (ok) {
    std::string raw(reinterpret_cast<char*>(data), n);
    int dropped = 0;
    *out = type == x.utf8 ? plat_x11_utf8_to_latin1(raw, &dropped) : raw;
    // XBell only queues the request; the characters that did fit are still returned as a success.
    if (dropped) XBell(x.dpy, 0);  // what the program cannot hold is refused, audibly
  }
  // Xlib allocated the data, so it is freed even when its type was refused.
  if (data) XFree(data);
  return ok;
}

}  // namespace

void plat_x11_sel_init() {
  PlatX11& x = plat_x11();
  x.util = XCreateSimpleWindow(x.dpy, x.root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(x.dpy, x.util, PropertyChangeMask);
  x.clipboard = XInternAtom(x.dpy, "CLIPBOARD", False);
  x.targets = XInternAtom(x.dpy, "TARGETS", False);
  x.utf8 = XInternAtom(x.dpy, "UTF8_STRING", False);
  x.text = XInternAtom(x.dpy, "TEXT", False);
  // Names the property on our window into which other owners write the text that convert asked
  // for.
  x.incoming = XInternAtom(x.dpy, "KORVEL_SELECTION", False);
  for (int i = 0; i < 2; i++) x.offered[i].clear(), x.owned[i] = false;
}

void plat_x11_selection_set(PlatSelection which, const std::string& text) {
  PlatX11& x = plat_x11();
  if (!x.dpy) return;
  int i = static_cast<int>(which);
  // The X server records only who owns a selection, never its contents. The text must therefore
  // stay here to answer every later request.
  x.offered[i] = text;
  XSetSelectionOwner(x.dpy, atom_of(which), x.util, x.last_time);
  // The server silently ignores a claim whose time is older than the present ownership, so the
  // outcome is asked for and not assumed.
  x.owned[i] = XGetSelectionOwner(x.dpy, atom_of(which)) == x.util;
}

bool plat_x11_selection_get(PlatSelection which, std::string* text) {
  PlatX11& x = plat_x11();
  if (!x.dpy) return false;
  int i = static_cast<int>(which);
  // Our own text is answered directly. Asking the server would send the request back to us, and
  // convert, which waits only for SelectionNotify, would never let plat_x11_sel_event answer it.
  if (x.owned[i]) {
    *text = x.offered[i];
    return true;
  }
  Atom sel = atom_of(which);
  if (XGetSelectionOwner(x.dpy, sel) == 0) return false;
  // UTF-8 comes first because STRING can carry only Latin-1. Each attempt has its own wait, so an
  // owner that never answers costs up to two seconds.
  return convert(sel, x.utf8, text) || convert(sel, XA_STRING, text);
}

bool plat_x11_sel_event(XEvent& ev) {
  PlatX11& x = plat_x11();
  if (ev.type == SelectionClear && ev.xselectionclear.window == x.util) {
    int i = index_of(ev.xselectionclear.selection);
    // The text stays in offered, but with owned false it is neither served to others nor returned
    // by plat_x11_selection_get.
    if (i >= 0) x.owned[i] = false;
    return true;
  }
  if (ev.type != SelectionRequest || ev.xselectionrequest.owner != x.util) return false;
  const XSelectionRequestEvent& rq = ev.xselectionrequest;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = rq.requestor;
  reply.xselection.selection = rq.selection;
  reply.xselection.target = rq.target;
  reply.xselection.time = rq.time;
  // Stands for a refusal until one of the branches below has stored data, so unknown targets and
  // selections we no longer own need no branch.
  reply.xselection.property = 0;
  Atom prop = rq.property ? rq.property : rq.target;  // older clients name no property
  int i = index_of(rq.selection);
  if (i >= 0 && x.owned[i]) {
    const std::string& t = x.offered[i];
    if (rq.target == x.targets) {
      // The list names the targets the branches below can answer; a target added there belongs
      // here too. Format 32 data is passed to Xlib as an array of longs, which is what Atom is
      // even where a long has 64 bits.
      Atom list[] = {x.targets, x.utf8, XA_STRING, x.text};
      XChangeProperty(x.dpy, rq.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 4);
      reply.xselection.property = prop;
    } else if (rq.target == x.utf8) {
      std::string u = plat_x11_latin1_to_utf8(t);
      XChangeProperty(x.dpy, rq.requestor, prop, x.utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(u.data()), static_cast<int>(u.size()));
      reply.xselection.property = prop;
    } else if (rq.target == XA_STRING || rq.target == x.text) {
      XChangeProperty(x.dpy, rq.requestor, prop, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
      reply.xselection.property = prop;
    }
  }
  // Sent for refusals too, or the requestor would wait in vain. With an empty event mask the event
  // goes to the client that created the requestor window.
  XSendEvent(x.dpy, rq.requestor, False, 0, &reply);
  XFlush(x.dpy);
  return true;
}

std::string plat_x11_latin1_to_utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The caller ensures that *i is below s.size(). At least one byte is consumed whatever it holds,
// so a loop over the string always ends.
uint32_t plat_x11_utf8_next(const std::string& s, size_t* i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  (*i)++;
  if (more < 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte: 0x1F for one following byte, 0x0F for two, 0x07 for
  // three. For 0xC3 0xA9 that is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
  uint32_t code = more == 0 ? c : c & (0x3F >> more);
  for (int k = 0; k < more; k++) {
    // The byte that breaks the sequence is not consumed, so it is decoded next: 0xC3 followed by
    // 'A' gives 0xFFFD and then 'A'.
    if (*i >= s.size() || (static_cast<unsigned char>(s[*i]) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (static_cast<unsigned char>(s[(*i)++]) & 0x3F);
  }
  return code;
}

std::string plat_x11_utf8_to_latin1(const std::string& s, int* dropped) {
  std::string out;
  *dropped = 0;
  for (size_t i = 0; i < s.size();) {
    uint32_t c = plat_x11_utf8_next(s, &i);
    // A bad byte arrives as 0xFFFD and so counts as dropped, just like a real character beyond
    // Latin-1 such as 0x20AC.
    if (c <= 0xFF)
      out += static_cast<char>(c);
    else
      (*dropped)++;
  }
  return out;
}
