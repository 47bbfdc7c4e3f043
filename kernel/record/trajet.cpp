// The recorded-program store of a channel: its life, its flags, the names
// of its programs and its display transform.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"

// Holds the life cycle of a channel's recorded store and the small queries made on it. Functions
// given a channel number look its store up and answer 0 or null when there is none, while the
// counters, the last link and the offset functions work on the current channel. Emptying,
// releasing and assigning a store all come down to trajet_init, which also resets trajet_recorder.
// That recorder state is one global shared by all stores, so resetting any store forgets the last
// axes, position and offset record, whichever channel they came from.
TRAJET_RECORDER trajet_recorder = {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, -1};

namespace {

void delete_files(TRAJET* t) {
  for (TFILE* f : t->files) delete f;   // its destructor releases the text
  // Emptying the list makes a second call harmless: trajet_liberer calls this and then trajet_init
  // calls it again.
  t->files.clear();
}

// Expects t to hold no source texts and no index, since both pointers are overwritten without
// being released; only the tail is freed here. The move constructor meets this with its default
// members, the assignment by calling trajet_liberer first.
void take(TRAJET* t, TRAJET& o) {
  // Read before the moves, because the comparison with the tail's stamps below needs the values o
  // had while the tail was kept for it.
  const uint64_t o_links = o.links.stamp(), o_records = o.records.stamp();
  trajet_tail_free(t);
  t->files = std::move(o.files);
  t->links = std::move(o.links);
  t->records = std::move(o.records);
  o.files.clear();
  o.links.clear();
  o.records.clear();
  t->current_link = o.current_link;
  t->current_file = o.current_file;
  t->current_level = o.current_level;
  t->error_count = o.error_count;
  t->warning_count = o.warning_count;
  t->recording = o.recording;
  t->display = o.display;
  std::memcpy(t->translation, o.translation, sizeof t->translation);
  std::memcpy(t->rotation, o.rotation, sizeof t->rotation);
  t->index = o.index;
  // The index and the tail have one owner: without these nulls the destructor of o would free what
  // t now uses.
  o.index = nullptr;
  // The stores moved took new stamps: a tail that held for them still does.
  t->tail = o.tail;
  o.tail = nullptr;
  // A tail that was already out of step with its store keeps its old stamps, so the move does not
  // make it look current.
  if (t->tail && t->tail->links_stamp == o_links && t->tail->records_stamp == o_records) {
    t->tail->links_stamp = t->links.stamp();
    t->tail->records_stamp = t->records.stamp();
  }
}

const TFILE* first_file(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  return t && !t->files.empty() ? t->files[0] : nullptr;
}

}  // namespace

TRAJET::TRAJET(TRAJET&& o) noexcept { take(this, o); }

TRAJET& TRAJET::operator=(TRAJET&& o) noexcept {
  if (this != &o) {
    trajet_liberer(this);
    take(this, o);
  }
  return *this;
}

TRAJET::~TRAJET() {
  delete_files(this);
  trajet_index_free(this);
  trajet_tail_free(this);
}

void trajet_init(TRAJET* t) {
  // A null store skips the clearing, but the recorder state is still reset.
  if (t) {
    delete_files(t);
    trajet_index_free(t);
    trajet_tail_free(t);
    t->links.clear();
    t->records.clear();
    t->current_link = t->current_file = t->current_level = -1;
    t->error_count = t->warning_count = 0;
    t->recording = 0;
    t->display = 1;
    trajet_repere(nullptr, nullptr, t);
  }
  trajet_recorder = TRAJET_RECORDER{{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, -1};
}

void trajet_liberer(TRAJET* t) {
  if (!t) return;
  delete_files(t);
  // Swapping with an empty vector gives back the capacity, which clear() would keep.
  std::vector<TFILE*>().swap(t->files);
  t->links.clear();
  t->records.clear();
  trajet_init(t);
}

void trajet_activer(TRAJET* t) {
  if (!t) return;
  t->recording = 1;
  // The listings read the counts and the last link of the store that records.
  trajet_msg_register();
}

void trajet_desactiver(TRAJET* t) {
  if (t) t->recording = 0;
}

int trajet_actif(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  return t ? t->recording : 0;
}

int trajet_affiche(int prog, int value) {
  TRAJET* t = mach_trajet_of_prog(prog);
  if (!t) return 0;
  // A negative value only reads the flag.
  if (value >= 0) t->display = value;
  return t->display;
}

TFILE** trajet_fichiers(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  return t && !t->files.empty() ? t->files.data() : nullptr;
}

int trajet_nombre_fichiers(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  return t ? (int)t->files.size() : 0;
}

int trajet_nom_prog(int prog, char* out) {
  if (out) out[0] = '\0';
  const TFILE* f = first_file(prog);
  if (!f) return 0;
  const char* suffix = "";
  switch (f->kind) {
    case TFILE_CL: suffix = " (C)"; break;
    case TFILE_APT: suffix = " (A)"; break;
    case TFILE_MACRO: suffix = " (M)"; break;
    case TFILE_NCTAPE: suffix = " (N)"; break;
    default: break;
  }
  if (out) {
    // With a 4-character suffix the room is 256 - 1 - 4 = 251, so a title of 300 characters is cut
    // to 251 and the suffix and the final zero fill the buffer exactly.
    int room = TRAJET_NOM_SIZE - 1 - (int)std::strlen(suffix);
    std::snprintf(out, TRAJET_NOM_SIZE, "%.*s%s", room, tfile_titre(f), suffix);
  }
  return f->kind;
}

int trajet_titre(int prog, char* out) {
  out[0] = '\0';
  const TFILE* f = first_file(prog);
  if (!f) return 0;
  std::snprintf(out, TRAJET_NOM_SIZE, "%s", tfile_titre(f));
  return 1;
}

int trajet_liste_progs(int* indexes, char* text, int size) {
  if (text && size > 0) text[0] = '\0';
  CN* cn = mach_cn_current();
  if (!cn) return 0;
  int n = 0;
  std::string joined;
  bool full = false;
  for (int i = 0; i < (int)cn->progs.size(); i++) {
    char name[TRAJET_NOM_SIZE];
    if (!first_file(i)) continue;
    trajet_nom_prog(i, name);
    if (indexes) indexes[n] = i;
    n++;
    // Once a name does not fit, later ones are not tried even if shorter, so the text stays an
    // unbroken start of the list. The count and the indexes still cover the remaining channels.
    if (full) continue;
    size_t add = std::strlen(name) + (joined.empty() ? 0 : 1);
    // The strict comparison leaves a byte for the final zero. With size 10, "AB (N)" fits (6 <
    // 10), but a second name of 6 needs 7 more with its bar, and 13 is too many.
    if (text && joined.size() + add < (size_t)size) {
      if (!joined.empty()) joined += '|';
      joined += name;
    } else {
      full = true;
    }
  }
  if (text && size > 0) std::snprintf(text, (size_t)size, "%s", joined.c_str());
  return n;
}

void trajet_prog_courant(int prog) {
  CN* cn = mach_cn_current();
  if (!cn || prog < 0 || prog >= (int)cn->progs.size()) return;
  cn->prog_cur = prog;
  cn->prog_view = 1;
  // Showing a channel never changes whether it is free, in use or reserved:
  // a free one has nothing to restart, and starting marks a channel in use.
  PROG* p = cn->progs[(size_t)prog].get();
  if (!p || p->state == 0) return;
  int state = p->state;
  mach_prog_start(cn, p, 1);
  // Puts back the state read before mach_prog_start, which marks the channel in use.
  p->state = state;
}

void trajet_transformer(const TRAJET* t, const float p[3], float out[3]) {
  // Worked out in a local array so that out may be the same array as p. The rotation is stored by
  // rows and applied before the translation: rows (0,-1,0), (1,0,0), (0,0,1) with translation
  // (10,0,0) take (1,2,3) to (8,1,3).
  float r[3];
  for (int i = 0; i < 3; i++)
    r[i] = t->rotation[3 * i] * p[0] + t->rotation[3 * i + 1] * p[1] + t->rotation[3 * i + 2] * p[2] +
           t->translation[i];
  std::memcpy(out, r, sizeof r);
}

void trajet_repere(const float* rotation, const float* translation, TRAJET* t) {
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float zero[3] = {0, 0, 0};
  std::memcpy(t->rotation, rotation ? rotation : identity, sizeof t->rotation);
  std::memcpy(t->translation, translation ? translation : zero, sizeof t->translation);
}

int trajet_erreurs(int n) {
  TRAJET* t = mach_trajet_current();
  if (!t) return 0;
  // The error count moves only while recording; calling with n = 0 just reads it.
  if (t->recording) t->error_count += n;
  return t->error_count;
}

int trajet_alertes(int n) {
  TRAJET* t = mach_trajet_current();
  if (!t) return 0;
  t->warning_count += n;
  return t->warning_count;
}

long trajet_dernier_lien() {
  TRAJET* t = mach_trajet_current();
  // An empty store gives -1, which differs from the 0 returned without a store.
  return t ? (long)t->links.size() - 1 : 0;
}

const float* trajet_axes_derniers() { return trajet_recorder.last_axes; }

const float* trajet_position_derniere() { return trajet_recorder.last_position; }

void trajet_decalage_changer(const float v[3]) {
  TRAJET* t = mach_trajet_current();
  int32_t i = trajet_recorder.last_offset_record;
  if (!t || i < 0) return;
  // An offset's values changed in place keep the tail: it reads them at the end.
  TRAJET_TAIL* x = trajet_tail_open(t);
  TREC* r = t->records.real((size_t)i);
  // The index comes from the shared recorder state, not from this store, so the record's type, in
  // the low byte of its code, is checked before its values are overwritten.
  if (r && (r->code & 0xff) == TREC_OFFSET) std::memcpy(r->values, v, 3 * sizeof(float));
  trajet_tail_close(t, x);
}

const float* trajet_decalage_dernier() {
  int32_t i = trajet_recorder.last_offset_record;
  // Most moves follow no offset record: the store is looked up only after.
  if (i < 0) return trajet_recorder.zero_offset;
  TRAJET* t = mach_trajet_current();
  // Read as a copy, not as a record to change: the store stays as it is,
  // and so does what was derived from it.
  static TREC last;
  // The result points into this one static copy, so the next call may overwrite it; a caller that
  // needs the values longer copies them, as trajet_arc does. An index past the end or a record of
  // another type gives the zero offset.
  if (t && (size_t)i < t->records.size()) {
    last = t->records[(size_t)i];
    if ((last.code & 0xff) == TREC_OFFSET) return last.values;
  }
  return trajet_recorder.zero_offset;
}
