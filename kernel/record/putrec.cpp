// Recording into the current channel's store: source texts, links and
// records, appended in processing order. Allocation failures are noted on
// the trace channel and the run goes on with nothing recorded.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"

namespace {

// A link of text file at source_offset, no records yet, the level kept to
// its 4 bits.
inline TLIEN new_link(int file, int level, long source_offset) {
  TLIEN l;
  l.record_count = 0;
  l.file = (uint32_t)file;
  l.first_record = -1;
  l.source_offset = (uint32_t)source_offset;
  l.time = 0;
  l.level = (uint32_t)(level < 0 ? 0 : level > 15 ? 15 : level);
  return l;
}

// trajet_add_link, in line in putlien: every statement and macro line links.
inline int add_link(TRAJET* t, int file, int level, long source_offset) {
  if (t->links.size() >= (size_t)INT32_MAX) {
    msg_trace(msg_fmt_long(1, 4, (long)t->links.size() + TRAJET_LINK_STEP));
    return -1;
  }
  TLIEN l = new_link(file, level, source_offset);
  int index = (int)t->links.size();
  try {
    t->links.push_back(l);
  } catch (const std::bad_alloc&) {
    msg_trace(msg_fmt_long(1, 4, (long)t->links.size() + 1));
    return -1;
  }
  t->current_link = index;
  return index;
}

}  // namespace

int trajet_add_link(TRAJET* t, int file, int level, long source_offset) {
  return add_link(t, file, level, source_offset);
}

namespace {

// The index of the text of that kind and name, a new one when there is
// none; -1 when it cannot be had.
int add_file(TRAJET* t, int kind, const char* name) {
  if (name) {
    for (size_t i = 0; i < t->files.size(); i++) {
      const TFILE* f = t->files[i];
      if (f->kind == kind && f->name && std::strcmp(f->name, name) == 0) return (int)i;
    }
  }
  // A link keeps its file in 13 bits.
  if (t->files.size() >= (size_t)TRAJET_FILE_MAX || !trajet_grow(t->files, TRAJET_FILE_STEP)) {
    msg_trace(msg_fmt_long(1, 1, (long)t->files.size() + TRAJET_FILE_STEP));
    return -1;
  }
  TFILE* f = new (std::nothrow) TFILE();
  if (!f) {
    msg_trace(msg_fmt_long(1, 1, (long)t->files.size() + 1));
    return -1;
  }
  if (tfile_init(f, kind, name)) {
    msg_trace(msg_fmt_long(1, 2, name ? (long)std::strlen(name) + 1 : 0));
    delete f;
    return -1;
  }
  t->files.push_back(f);
  return (int)t->files.size() - 1;
}

}  // namespace

int putfile(int kind, const char* name) {
  TRAJET* t = trajet_recording();
  if (!t) return -1;
  // Every macro call opens its text again: the text given last is tried
  // before the search. Texts are only appended, and never twice under one
  // kind and name, so a text that matches is the one the search would find.
  static int s_last = -1;
  int index = s_last;
  const TFILE* last = index >= 0 && (size_t)index < t->files.size() ? t->files[(size_t)index] : nullptr;
  if (!name || !last || last->kind != kind || !last->name || std::strcmp(last->name, name) != 0) {
    index = add_file(t, kind, name);
    s_last = index;
  }
  // Without its text the input's statements must not be linked to the text
  // that was current before: nothing is linked until a text is chosen again.
  t->current_file = index;
  return index;
}

TFILE* trajet_choisir_fichier(int index) {
  TRAJET* t = trajet_recording();
  if (!t || index < 0 || index >= (int)t->files.size()) return nullptr;
  t->current_file = index;
  return t->files[(size_t)index];
}

namespace {

__attribute__((noinline)) int putlien_general(TRAJET* t, int level, long source_offset);

}  // namespace

int putlien(int level, long source_offset) {
  TRAJET* t = trajet_recording();
  if (!t) return 1;
  // In line, as the general way does it, when nothing can fail: a text
  // chosen, the tail in force after a link, room in the open block.
  const size_t n = t->links.size();
  const int file = t->current_file;
  TRAJET_TAIL* x = trajet_tail_in_step(t, n);
  if (x && n > 0 && n < (size_t)INT32_MAX && file >= 0 && (size_t)file < t->files.size()) {
    TLIEN l = new_link(file, level, source_offset);
    if (t->links.push_in_open(l)) {
      t->current_link = (int)n;
      x->time_before += x->last_time;
      x->last_time = 0;
      x->links = n + 1;
      x->links_stamp = t->links.stamp();
      return 0;
    }
  }
  return putlien_general(t, level, source_offset);
}

namespace {

int putlien_general(TRAJET* t, int level, long source_offset) {
  if (t->current_file < 0 || t->current_file >= (int)t->files.size()) {
    msg_trace(msg_text(1, 3));
    return 1;
  }
  TRAJET_TAIL* x = trajet_tail_open(t);
  int r = add_link(t, t->current_file, level, source_offset) < 0 ? 1 : 0;
  trajet_tail_close(t, x);
  return r;
}

}  // namespace

long putline(const char* text) {
  TRAJET* t = trajet_recording();
  if (!t || t->current_file < 0 || t->current_file >= (int)t->files.size()) return -1;
  TFILE* f = t->files[(size_t)t->current_file];
  if (!text) text = "";
  int r = tfile_ajouter_ligne(f, text, (int)std::strlen(text));
  if (r == -1) {
    msg_trace(msg_fmt_long(1, 7, (long)f->text_capacity + TFILE_TEXT_STEP));
    return 0;
  }
  if (r == -2) {
    msg_trace(msg_fmt_long(1, 8, (long)f->line_capacity + TFILE_LINE_STEP));
    return 0;
  }
  return r;
}

namespace {

// The link that takes the next record of the store that records (a full
// link is continued by a new one); null when nothing can be recorded.
TLIEN* link_with_room(TRAJET* t) {
  if (t->current_link < 0 || t->current_link >= (int)t->links.size()) {
    msg_trace(msg_text(1, 5));
    return nullptr;
  }
  TLIEN* l = t->links.edit((size_t)t->current_link);
  if (l->record_count >= TREC_LINK_MAX) {
    // One statement goes on in a new link of the same source, level and offset.
    if (trajet_add_link(t, l->file, l->level, (long)l->source_offset) < 0) return nullptr;
    l = t->links.edit((size_t)t->current_link);
  }
  if (t->records.size() >= (size_t)INT32_MAX) {
    msg_trace(msg_fmt_long(1, 6, (long)t->records.size() + 1));
    return nullptr;
  }
  return l;
}

int counted(TLIEN* l, int index) {
  if (l->record_count == 0) l->first_record = index;
  l->record_count++;
  return index;
}

// The tail before records are added: they go to the current link, which
// must be the last for the records to be met in their order.
TRAJET_TAIL* tail_for_records(TRAJET* t) {
  TRAJET_TAIL* x = trajet_tail_open(t);
  if (x && t->current_link != (int)t->links.size() - 1) {
    trajet_tail_free(t);
    return nullptr;
  }
  return x;
}

}  // namespace

int putrec(int code, int colour, const float values[3]) {
  TRAJET* t = trajet_recording();
  if (!t) return -1;
  return putrec_in(t, code, colour, values);
}

namespace {

__attribute__((noinline)) int putrec_general(TRAJET* t, int code, int colour, const float values[3]);
__attribute__((noinline)) int putrec_packing(TRAJET* t, TRAJET_TAIL* x, int code, int colour, const float values[3]);

// The record putrec writes: zeros without values.
inline TREC record_of(int code, int colour, const float values[3]) {
  TREC r;
  r.code = (uint16_t)code;
  r.colour = (uint16_t)colour;
  r.values[0] = values ? values[0] : 0.0f;
  r.values[1] = values ? values[1] : 0.0f;
  r.values[2] = values ? values[2] : 0.0f;
  return r;
}

// The record pushed into t's store and counted in its link l and the tail
// x: its index, or -1 with the tail closed when memory runs out.
inline __attribute__((always_inline)) int push_counted(TRAJET* t, TRAJET_TAIL* x, TLIEN* l, int code, int colour,
                                                       const float values[3]) {
  const TREC r = record_of(code, colour, values);
  int index = (int)t->records.size();
  try {
    t->records.push_back(r);
  } catch (const std::bad_alloc&) {
    msg_trace(msg_fmt_long(1, 6, (long)t->records.size() + 1));
    trajet_tail_close(t, x);
    return -1;
  }
  counted(l, index);
  trajet_tail_record(x, code, r.values, index);
  return index;
}

}  // namespace

int putrec_in(TRAJET* t, int code, int colour, const float values[3]) {
  // In line, as the general way does it, for the common case: the tail in
  // force, the current link the last one (in the open block) with room.
  const size_t n = t->links.size();
  TRAJET_TAIL* x = trajet_tail_in_step(t, n);
  // A full link is looked at before edit(), which takes a new stamp: the
  // general way would find the tail no more in force.
  if (!x || n == 0 || t->current_link != (int)n - 1 || t->records.size() >= (size_t)INT32_MAX ||
      t->links.last().record_count >= TREC_LINK_MAX)
    return putrec_general(t, code, colour, values);
  // Most records go to the open block, which packs nothing and cannot
  // fail: nothing is called but for a variable's record.
  const TREC r = record_of(code, colour, values);
  const int index = (int)t->records.size();
  if (!t->records.push_in_open(r)) return putrec_packing(t, x, code, colour, values);
  counted(t->links.edit_last(), index);
  trajet_tail_record(x, code, r.values, index);
  if (!x->lost) {
    x->links_stamp = t->links.stamp();
    x->records_stamp = t->records.stamp();
  }
  return index;
}

namespace {

// putrec_in's way when the open block of records is full: packed first.
int putrec_packing(TRAJET* t, TRAJET_TAIL* x, int code, int colour, const float values[3]) {
  TLIEN* l = t->links.edit_last();
  int index = push_counted(t, x, l, code, colour, values);
  if (index >= 0 && !x->lost) {
    x->links_stamp = t->links.stamp();
    x->records_stamp = t->records.stamp();
  }
  return index;
}

int putrec_general(TRAJET* t, int code, int colour, const float values[3]) {
  TRAJET_TAIL* x = tail_for_records(t);
  TLIEN* l = link_with_room(t);
  if (!l) {
    trajet_tail_close(t, x);
    return -1;
  }
  int index = push_counted(t, x, l, code, colour, values);
  if (index >= 0) trajet_tail_close(t, x);
  return index;
}

}  // namespace

int32_t putrec_arc(const TREC_ARC& arc) {
  TRAJET* t = trajet_recording();
  if (!t) return -1;
  try {
    return t->records.add_arc(arc);
  } catch (const std::bad_alloc&) {
    msg_trace(msg_fmt_long(1, 6, (long)t->records.size() + 1));
    return -1;
  }
}

int putrec_step(int32_t arc, int32_t k) {
  TRAJET* t = trajet_recording();
  if (!t || arc < 0) return -1;
  TRAJET_TAIL* x = tail_for_records(t);
  TLIEN* l = link_with_room(t);
  int index = (int)t->records.size();
  try {
    if (l) t->records.push_step(arc, k);
  } catch (const std::bad_alloc&) {
    msg_trace(msg_fmt_long(1, 6, (long)t->records.size() + 1));
    l = nullptr;
  }
  if (l) {
    counted(l, index);
    trajet_tail_steps(x, index, k);
  }
  trajet_tail_close(t, x);
  return l ? index : -1;
}

void putrec_steps(int32_t arc, int32_t k, int n) {
  TRAJET* t = trajet_recording();
  if (!t || arc < 0 || n <= 0) return;
  TRAJET_TAIL* x = tail_for_records(t);
  while (n > 0) {
    // A message on the way may end the recording.
    if (trajet_recording() != t) break;
    TLIEN* l = link_with_room(t);
    if (!l) {
      k++, n--;
      continue;
    }
    // As many as the link and the store take, one call for them all.
    size_t m = std::min<size_t>({(size_t)n, (size_t)(TREC_LINK_MAX - l->record_count),
                                 (size_t)INT32_MAX - t->records.size()});
    int index = (int)t->records.size();
    try {
      t->records.push_steps(arc, k, (uint32_t)m);
    } catch (const std::bad_alloc&) {
      msg_trace(msg_fmt_long(1, 6, (long)t->records.size() + 1));
      k++, n--;
      continue;
    }
    if (l->record_count == 0) l->first_record = index;
    l->record_count += (uint32_t)m;
    trajet_tail_steps(x, index + (int64_t)m - 1, k + (int32_t)m - 1);
    k += (int32_t)m;
    n -= (int)m;
  }
  trajet_tail_close(t, x);
}
