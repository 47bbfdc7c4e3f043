/*
 * Keeps the array of item records of each window: it appends and measures items, changes their
 * fields, splits choice texts and frees everything at the end. tk_add_item takes a blank record
 * from tk_item_alloc, fills in sizes from the font and its own copies of the texts, and returns an
 * index, since growth may move the array. Controls are not created here; the records wait with
 * null handles until a layout has them made. Running out of memory while declaring ends the
 * program, so callers of the declaring functions need no check.
 */
#include "toolkit/tk_item.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/sys_exit.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_win.h"

namespace {
// win_items_free releases the array with std::free, so a replacement must return memory that free
// accepts.
void* (*grow_fn)(void*, size_t) = nullptr;

char* dup_text(const char* text, int* size) {
  size_t n = std::strlen(text);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (!p) {
    std::printf("\n%s\n", msg_own("toolkit.no_memory"));
    sys_exit(1);
  }
  std::memcpy(p, text, n + 1);
  // The size includes the end, so "OK" gives 3; win_item_set_text later cuts new labels to it.
  if (size) *size = static_cast<int>(n + 1);
  return p;
}

// The callers of tk_item_alloc cannot go on without their item.
ITEM* alloc_or_die(int window) {
  ITEM* it = tk_item_alloc(window);
  if (!it) {
    std::printf("\n%s\n", msg_own("toolkit.no_memory"));
    msg_trace(msg_own("toolkit.no_memory"));
    sys_exit(1);
  }
  return it;
}

// Valid only while it points into the present array, thus before the next item is added.
int index_of(int window, const ITEM* it) { return static_cast<int>(it - tk_win(window)->items); }

int text_w(int slot, const char* text) {
  int x, y, w, h;
  gr_text_extent(slot, text, &x, &y, &w, &h);
  return w;
}
int text_h(int slot, const char* text) {
  int x, y, w, h;
  gr_text_extent(slot, text, &x, &y, &w, &h);
  return h;
}
}  // namespace

void tk_item_set_realloc(void* (*grow)(void* old, size_t size)) { grow_fn = grow; }

ITEM* tk_item_alloc(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return nullptr;
  // A record whose item_room lags behind nitems is treated as full, not as having room.
  int room = std::max(w->item_room, w->nitems);
  if (w->nitems >= room || !w->items) {
    // Rounds up to the next multiple of 10: 10 items lead to room for 20, and so do 13.
    int next = (w->nitems / TK_ITEM_GROW + 1) * TK_ITEM_GROW;
    size_t bytes = static_cast<size_t>(next) * sizeof(ITEM);
    void* p = grow_fn ? grow_fn(w->items, bytes) : std::realloc(w->items, bytes);
    if (!p) return nullptr;
    // Assigned only after the test, so a failed growth leaves the old array in place. Once it
    // succeeds, ITEM pointers taken earlier may be dead.
    w->items = static_cast<ITEM*>(p);
    w->item_room = next;
  }
  ITEM* it = &w->items[w->nitems];
  *it = ITEM{};
  // Counts on from the previous record whatever its row means: after a separator (-1) the next
  // item gets 0, and after a frame around 3 items it gets 4.
  it->row = w->nitems > 0 ? w->items[w->nitems - 1].row + 1 : 0;
  it->owner = window;
  it->choice = -1;
  it->popup = -1;
  w->nitems++;
  return it;
}

int tk_add_item(int window, const char* label, const char* value, int width, int id, uint32_t flags) {
  ITEM* it = alloc_or_die(window);
  it->w = TK_ITEM_SPACING;
  if (label || width) {
    it->h = text_h(0, "Aj") + 4;
    it->text_y = 2;
  }
  if (flags & TK_ITEM_SPACER) {
    // A spacer has no id; the parameter carries its height instead.
    it->h = id;
    id = 0;
  }
  if (label) {
    it->label = dup_text(label, &it->label_size);
    it->text_x = 4;
    it->w = text_w(0, label) + 12;
  }
  it->visible = 1;
  it->id = id;
  it->flags = flags;
  it->choice = -1;
  if (flags & TK_ITEM_PROGRESS) it->choice = 0;
  if (flags & TK_ITEM_CHOICE) {
    it->h += 4;
    it->choice = 1;
    // The field is widened to its longest choice, even when the caller asked for less or for 0.
    width = std::max(width, tk_choice_width(value));
  }
  // A radio button needs the room of its mark as a check box does.
  if (flags & (TK_ITEM_CHECK | TK_ITEM_RADIO)) {
    // field_x marks the end of the label, and a square of the item's height is added for the mark:
    // a label of 60 at height 19 gives a width of 79.
    it->field_x = it->w;
    it->w += it->h;
  } else if (flags & TK_ITEM_FRAME) {
    it->text_x += 20;
    it->field_x = it->text_x + it->w;
  } else if (width > 0) {
    it->width = width;
    int len = value ? static_cast<int>(std::strlen(value)) : 0;
    // Room for the wider of field and text plus the end, but at least 100 bytes: width 10 gives
    // 100, width 150 gives 151. With a width of 0 no buffer is made and value is ignored.
    int size = std::max(std::max(width, len) + 1, int{TK_ITEM_VALUE_MIN});
    it->value = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (!it->value) {
      std::printf("\n%s\n", msg_own("toolkit.no_memory"));
      sys_exit(1);
    }
    if (value) std::memcpy(it->value, value, static_cast<size_t>(len) + 1);
    it->value_size = size;
    it->field_x = it->w;
    // The widest letter sets the room per character: 10 characters at 9 pixels add 94 to the
    // label's width.
    it->w += width * text_w(0, "W") + 4;
  }
  return index_of(window, it);
}

int tk_add_frame(int window, const char* label, int count) {
  int i = tk_add_item(window, label, nullptr, 0, 0, TK_ITEM_FRAME);
  tk_win(window)->items[i].row = count;
  return i;
}

int tk_add_vspace(int window, int height) { return tk_add_item(window, nullptr, nullptr, 0, height, TK_ITEM_SPACER); }

int tk_add_separator(int window) {
  int i = tk_add_item(window, nullptr, nullptr, 0, 0, TK_ITEM_SEPARATOR);
  // Makes tk_item_alloc start the rows after the separator again at 0.
  tk_win(window)->items[i].row = -1;
  return i;
}

ITEM* tk_item_at(int window, int index) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items || w->nitems <= 0) return nullptr;
  // Any negative index means the last item. The pointer holds only until the array grows.
  if (index < 0) index = w->nitems - 1;
  return index < w->nitems ? &w->items[index] : nullptr;
}

void tk_item_copy_pos(int window, int id1, int id2) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items) return;
  ITEM *a = nullptr, *b = nullptr;
  for (int i = 0; i < w->nitems; i++) {
    if (w->items[i].id == id1) a = &w->items[i];
    if (w->items[i].id == id2) b = &w->items[i];
  }
  if (a && b) b->x = a->x, b->y = a->y;
}

void tk_item_set_key(int window, int key) {
  // Applies to the item added last, so it belongs right after that item's tk_add_item.
  if (ITEM* it = tk_item_at(window, -1)) it->key = key;
}

int tk_item_show(int window, int index, int on) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items) return index;
  if (index < 0) index = w->nitems - 1;
  if (index >= 0 && index < w->nitems) w->items[index].visible = on;
  // Returns the index with a negative one resolved, so a caller passing -1 learns which item it
  // was.
  return index;
}

void tk_item_row(int window, int index, int row) {
  if (ITEM* it = tk_item_at(window, index)) it->row = row;
}

void tk_item_set_data(int window, int index, int value) {
  if (ITEM* it = tk_item_at(window, index)) it->state = value;
}

void tk_item_set_choice(int window, int index, int value) {
  // Goes through win_item_set_choice, so unlike the setters above it also reaches the control.
  if (ITEM* it = tk_item_at(window, index)) win_item_set_choice(it, value);
}

char* tk_item_value_reserve(int window, int index, int size) {
  ITEM* it = tk_item_at(window, index);
  if (!it) return nullptr;
  // Never below what the field may hold: the control copies up to width.
  size = std::max(size, it->width + 1);
  if (size < 1) size = 1;
  char* p = static_cast<char*>(std::realloc(it->value, static_cast<size_t>(size)));
  if (!p) {
    std::printf("\n%s\n", msg_own("toolkit.no_memory"));
    sys_exit(1);
  }
  // New room is zeroed and the last byte is always set to the end, so the text stays terminated
  // after growing and after being cut. realloc may move the buffer, which makes earlier value
  // pointers invalid.
  if (size > it->value_size) std::memset(p + it->value_size, 0, static_cast<size_t>(size - it->value_size));
  p[size - 1] = '\0';
  it->value = p;
  it->value_size = size;
  return p;
}

int tk_choice_count(const ITEM* item) {
  if (!item || !item->value) return 1;
  // One more than the number of bars: "a|b|c" gives 3, and an empty value counts as one empty
  // choice.
  return 1 + static_cast<int>(std::count(item->value, item->value + std::strlen(item->value), '|'));
}

void tk_choice_text(const ITEM* item, int n, char* out) {
  out[0] = '\0';
  if (!item || !item->value) return;
  int count = tk_choice_count(item);
  // Limiting n to the count ensures that the n - 1 bars skipped below exist, so strchr cannot
  // return null there.
  if (n <= 0 || n > count) n = count;
  const char* p = item->value;
  for (int k = 1; k < n; k++) p = std::strchr(p, '|') + 1;
  const char* e = std::strchr(p, '|');
  size_t len = e ? static_cast<size_t>(e - p) : std::strlen(p);
  std::memcpy(out, p, len);
  out[len] = '\0';
}

int tk_choice_width(const char* text) {
  int best = 0, run = 0;
  for (const char* p = text ? text : ""; ; p++) {
    // The end of the text closes the last run as a bar does, before the loop stops: "Yes|Maybe"
    // gives 5.
    if (*p == '|' || *p == '\0') {
      best = std::max(best, run);
      run = 0;
      if (!*p) break;
    } else {
      run++;
    }
  }
  return best;
}

void win_items_free(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items) {
    if (w) w->nitems = 0;
    return;
  }
  // Stale handles are harmless: a control that went with its window is skipped.
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    plat_win_destroy(it.button_ctl);
    plat_win_destroy(it.field_ctl);
    std::free(it.label);
    std::free(it.value);
  }
  std::free(w->items);
  // With the pointer and both counts reset, a second call does nothing and tk_item_alloc can start
  // a new array.
  w->items = nullptr;
  w->nitems = 0;
  w->item_room = 0;
}

ITEM* tk_item_by_id(int window, int id) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return nullptr;
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].id == id) return &w->items[i];
  return nullptr;
}
