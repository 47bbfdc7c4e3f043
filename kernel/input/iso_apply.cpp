// A decoded block applied to the state and handed out as statements: its
// comments and code words with macros, the end of block, then one motion or
// an empty statement.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/input/iso_internal.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/motion/majeur.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_state.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"
#include "kernel/motion/majeur_motion.h"

namespace {

// Grammar words of G and M tape values ("G1" for G01), looked up once per
// code and value in a run: the name lookup is the costly part of a block.
struct WORD_CACHE {
  int32_t code = -1;
  int32_t value = 0;
  MAJOR* word = nullptr;
};
WORD_CACHE g_cache[64];

__attribute__((noinline)) void word_cache_fill(CN* cn, const CODE& c, int32_t v, WORD_CACHE& e) {
  char name[GRAM_NAME_SIZE + 16];
  std::snprintf(name, sizeof name, "%s%d", c.letters, v);
  e.code = c.number;
  e.value = v;
  e.word = gram_find_major(cn, name);
}

inline MAJOR* word_of_value(CN* cn, const CODE& c, float value, MAJOR* fallback) {
  int32_t v = util_trunc_int(value);
  WORD_CACHE& e = g_cache[(unsigned)(c.number * 31 + v) & 63u];
  if (e.code != c.number || e.value != v) word_cache_fill(cn, c, v, e);
  return e.word ? e.word : fallback;
}

// The grammar words every block may hand out, looked up once per grammar.
struct BLOCK_WORDS {
  const CN* cn = nullptr;
  const MAJOR* data = nullptr;
  std::size_t size = 0;
  MAJOR* move = nullptr;
  MAJOR* drill = nullptr;
  MAJOR* gocir = nullptr;
  MAJOR* eob = nullptr;
};
BLOCK_WORDS g_words;

__attribute__((noinline)) void block_words_fill(CN* cn) {
  g_words.cn = cn;
  g_words.data = cn->majors.data();
  g_words.size = cn->majors.size();
  g_words.move = gram_find_major_code(cn, MAJOR_MOVE);
  g_words.drill = gram_find_major_code(cn, MAJOR_DRILL);
  g_words.gocir = gram_find_major_code(cn, MAJOR_GOCIR);
  g_words.eob = gram_find_major_code(cn, MAJOR_EOB);
}

inline const BLOCK_WORDS& block_words(CN* cn) {
  if (g_words.cn != cn || g_words.data != cn->majors.data() || g_words.size != cn->majors.size())
    block_words_fill(cn);
  return g_words;
}

// The codes whose use count a block raised: clearing them clears every
// count, the others being 0 already.
std::vector<int32_t> g_used;
const CN* g_used_cn = nullptr;

void clear_used(CN* cn) {
  if (g_used_cn != cn) {
    post_code_clear_used();
    g_used_cn = cn;
  } else {
    for (int32_t n : g_used)
      if (n >= 0 && n < (int)cn->codes.size()) cn->codes[(std::size_t)n].use_count = 0;
  }
  g_used.clear();
}

// The word a code word is handed out as.
MAJOR* word_of(CN* cn, const BUF& w) {
  if (w.code < 0 || w.code >= (int)cn->codes.size()) return nullptr;
  const CODE& c = cn->codes[(std::size_t)w.code];
  switch (c.word) {
    case MAJOR_NCODE: return iso_codes_speciaux[ISO_SPECIAL_N];
    case MAJOR_GCODE: return word_of_value(cn, c, w.value, iso_codes_speciaux[ISO_SPECIAL_G]);
    case MAJOR_MCODE: return word_of_value(cn, c, w.value, iso_codes_speciaux[ISO_SPECIAL_M]);
    default: return gram_find_major_code(cn, c.word);
  }
}

void set_word(ACTION* a, MAJOR* m) {
  action_clear(a);
  a->major = m;
  a->code = m ? m->code : 0;
}

void copy_text(char* out, const char* line, int start, int end) {
  int len = end - start;
  int room = ACTION_TEXT_SIZE - 1;
  if (start < 0 || len < 0) len = 0;
  if (len > room) len = room;
  if (len) std::memcpy(out, line + start, (std::size_t)len);
  out[len] = '\0';
}

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void cross3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Length of the part of v perpendicular to the unit axis.
float radial(const float v[3], const float axis[3]) {
  float d = v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2];
  float p[3] = {v[0] - d * axis[0], v[1] - d * axis[1], v[2] - d * axis[2]};
  return length3(p);
}

void circle_error(int index, float value) {
  char text[160];
  std::snprintf(text, sizeof text, "%s : %.4f", msg_text(9, index), value);
  msg_error(text);
}

}  // namespace

void iso_apply_reset() {
  for (WORD_CACHE& e : g_cache) e = WORD_CACHE{};
  g_words = BLOCK_WORDS{};
  g_used_cn = nullptr;
  g_used.clear();
}

void iso_apply_word(CN* cn, int index, BUF* w, const float state[9]) {
  if (!cn || w->kind != ISO_WORD_CODE) return;
  // iso_word_code, inline: a block applies every word.
  int32_t word = w->code >= 0 && w->code < (int)cn->codes.size() ? cn->codes[(std::size_t)w->code].word : 0;
  if (word < MAJOR_NCODE || word > MAJOR_FCODE) return;
  switch (word) {
    case MAJOR_NCODE:
      if (index == 0) trec_bloc(w->value, 1);
      if (!iso_codes_speciaux[ISO_SPECIAL_N]) w->kind = ISO_WORD_USED;
      return;
    case MAJOR_XCODE: case MAJOR_YCODE: case MAJOR_ZCODE:
    case MAJOR_ICODE: case MAJOR_JCODE: case MAJOR_KCODE: case MAJOR_RCODE:
      iso_apply_coordinate(word, w);
      return;
    case MAJOR_ACODE: case MAJOR_BCODE: case MAJOR_CCODE:
    case MAJOR_UCODE: case MAJOR_VCODE: case MAJOR_WCODE: {
      int k = 3 + (word - MAJOR_ACODE);
      ETAT* e = mach_etat_current();
      // An increment is an increment: unwinding it first as a target near
      // the present angle would add the present angle twice.
      iso_valeurs[k] = kin_rotary_word(k, w->sign, state[k], w->value, e && e->mode == 1);
      iso_attente |= 1 << k;
      w->kind = ISO_WORD_USED;
      return;
    }
    case MAJOR_SCODE:
      if (SPINDLREC* s = mach_tete_mspindl(cn, -1)) {
        s->val = w->value;
        post_record_var("MSPINDL.val", w->value);
      }
      iso_attente |= ISO_PEND_S;
      w->kind = ISO_WORD_USED;
      return;
    case MAJOR_FCODE:
      post_apply_feed(w->value);
      iso_attente |= ISO_PEND_F;
      w->kind = ISO_WORD_USED;
      return;
    default:
      return;
  }
}

namespace {

// Whether the MOVE a straight block hands out is run at once by the
// built-in move, whose first step places the chain at the block's axes:
// no macro of the word, no control flag on it, no skipped statement, no
// drilling cycle, and a move that does not split the rapid per axis (which
// may make no step).
bool move_places_chain(CN* cn, const ETAT* e) {
  const MAJOR* m = block_words(cn).move;
  return m && !m->macro && !(m->flags & (GRAM_F_CONTROL | GRAM_F_JUMP)) && !e->cycle && !trait_saut() &&
         (e->move != 0 || cn->moderapide == 0);
}

// placed_next: the statement handed out places the chain again before
// anything reads the element frames (see move_places_chain).
void motion(CN* cn, ETAT* e, int32_t pending, const float values[13], ACTION* a, bool placed_next) {
  float start[9], coords[9], before[9];
  for (int k = 0; k < 9; k++) before[k] = e->xyzabc[k];
  // Nothing below changes the element tree: whether an evaluation places
  // every frame is asked once.
  const int pure = kin_chain_pure(cn) ? 1 : 0;
  // kin_part_to_mach below places the chain again before anything reads it.
  kin_mach_to_part_values(cn, e, e->xyzabc, start, pure);
  for (int k = 0; k < 9; k++) {
    coords[k] = start[k];
    if (pending & (1 << k)) coords[k] = e->mode == 1 ? coords[k] + values[k] : values[k];
  }
  // A circle reads the tip at these axes next, which places the chain; so
  // does the move handed out, and nothing reads the table links before.
  const bool circle = e->move == 2 || e->move == 3;
  if (circle || placed_next) kin_part_to_mach_values(cn, e, coords, e->xyzabc, pure, true);
  else kin_part_to_mach(cn, e, coords, e->xyzabc);

  if (e->move != 2 && e->move != 3) {
    set_word(a, e->cycle ? block_words(cn).drill : block_words(cn).move);
    action_reset_slots(a);
    return;
  }
  int i, j, k, sens;
  majeur_plan_axes(&i, &j, &k, &sens);
  float axis[3] = {0, 0, 0};
  axis[k] = (float)sens;
  if (e->move == 2) axis[k] = -axis[k];
  float end_tip[3], start_tip[3] = {e->pts[0], e->pts[1], e->pts[2]};
  iso_kin_tip(e->xyzabc, end_tip);
  float centre[3], radius;
  if (pending & ISO_PEND_R) {
    float r = values[12];
    float d[3] = {end_tip[0] - start_tip[0], end_tip[1] - start_tip[1], end_tip[2] - start_tip[2]};
    // A helix rises along the axis: the radius spans the chord across it.
    float rise = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    for (int c = 0; c < 3; c++) d[c] -= rise * axis[c];
    float L = length3(d);
    float gap = std::fabs(r) - L / 2;
    if (gap < -e->INTOL) circle_error(3, gap);
    float h2 = r * r - L * L / 4;
    float h = h2 > 0 ? std::sqrt(h2) : 0.0f;
    if (r < 0) h = -h;
    if (L > 1e-4f)
      for (float& c : d) c /= L;
    float n[3];
    cross3(axis, d, n);
    for (int c = 0; c < 3; c++) centre[c] = (start_tip[c] + end_tip[c]) / 2 + h * n[c];
    radius = std::fabs(r);
  } else {
    float p[9];
    for (int c = 0; c < 9; c++) p[c] = start[c];
    bool relative = cn->modecirculaire == 1 || e->mode == 1;
    for (int c : {i, j}) {
      float v = pending & (ISO_PEND_I << c) ? values[9 + c] : 0.0f;
      p[c] = relative ? start[c] + v : v;
    }
    float m[9];
    // The tip of the centre is read at once, which places the chain.
    kin_part_to_mach_values(cn, e, p, m, pure, true);
    iso_kin_tip(m, centre);
    float unit[3] = {axis[0], axis[1], axis[2]};
    float cs[3], ce[3];
    for (int c = 0; c < 3; c++) {
      cs[c] = centre[c] - start_tip[c];
      ce[c] = centre[c] - end_tip[c];
    }
    float r1 = radial(cs, unit), r2 = radial(ce, unit);
    if (std::fabs(r1 - r2) > e->INTOL) circle_error(4, std::fabs(r1 - r2));
    radius = r2;
  }
  float turns = 0;
  if (pending & (ISO_PEND_I << k)) {
    float pitch = values[9 + k];
    // A zero pitch makes no turn rather than an infinite count.
    if (std::fabs(pitch) > 1e-6f) turns = std::trunc(std::fabs((before[k] - e->xyzabc[k]) / pitch));
  }
  float shown[3];
  iso_kin_axis(e->xyzabc, axis, shown);
  set_word(a, block_words(cn).gocir);
  action_reset_slots(a);
  // The radius is checked here against both ends: GOCIR does not report it again.
  majeur_gocir_verifie = true;
  if (a->slot_count > 0) {
    const float out[8] = {centre[0], centre[1], centre[2], shown[0], shown[1], shown[2], radius, turns};
    // Marked present, so that a macro's VAL and NVAL read the values too.
    a->slots[0].present = 1;
    for (float v : out) action_add_value(cn, a, &a->slots[0], v);
  }
}

}  // namespace

void iso_motion(int32_t pending, const float values[13], ACTION* a) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e) {
    action_clear(a);
    return;
  }
  motion(cn, e, pending, values, a, false);
}

int iso_read_action(FILE* f, char* line, long* position, long read_limit, ACTION* a) {
  CN* cn = mach_cn_current();
  if (!cn) return 1;
  if (iso_attente == 0 && iso_decode_block(cn, f, line, position, read_limit)) return 1;
  clear_used(cn);
  // By index, from the words as they are now: a CODE statement of a macro
  // appends words between two calls, never within one.
  const int count = iso_mots_count();
  BUF* words = iso_mots();
  for (int i = 0; i < count; i++) {
    BUF& w = words[i];
    if (w.kind == ISO_WORD_USED) continue;
    if (w.kind == ISO_WORD_COMMENT) {
      w.kind = ISO_WORD_USED;
      char name[16];
      std::snprintf(name, sizeof name, "COMMENT%d", w.comment_kind);
      MAJOR* m = gram_find_major(cn, name);
      if (!m || !m->macro) m = gram_find_major(cn, "COMMENT1");
      if (!m) continue;
      set_word(a, m);
      if (!action_macro(a)) continue;
      action_reset_slots(a);
      copy_text(a->text, iso_ligne(), w.start, w.end);
      return 0;
    }
    cn->codes[(std::size_t)w.code].use_count++;
    g_used.push_back(w.code);
    int32_t use = cn->codes[(std::size_t)w.code].use_count;
    MAJOR* m = word_of(cn, w);
    w.kind = ISO_WORD_USED;
    if (!m) continue;
    // A word without a macro is not handed out: outside a macro level
    // action_macro has nothing else to do for it, and a is set again before
    // anything reads it.
    if (!m->macro && trait_type_niveau() != TRAIT_KIND_MACRO) continue;
    set_word(a, m);
    if (!action_macro(a)) continue;
    action_reset_slots(a);
    const float values[6] = {w.value, (float)w.code, (float)use, (float)(i + 1), (float)(w.end - w.start),
                             (float)w.sign};
    ACTIONSLOT* s = nullptr;
    for (float v : values) s = action_add_value(cn, a, s, v);
    copy_text(a->text, iso_ligne(), w.start, w.end);
    return 0;
  }
  if (iso_attente & ISO_PEND_EOB) {
    iso_attente &= ~ISO_PEND_EOB;
    set_word(a, block_words(cn).eob);
    action_reset_slots(a);
    copy_text(a->text, iso_ligne(), 0, (int)std::strcspn(iso_ligne(), "\r\n"));
    return 0;
  }
  ETAT* e = mach_etat_current();
  // A coordinate read as no number would send the tool to a made-up place.
  if ((iso_attente & ISO_PEND_MOTION) && e && !iso_bloc_illisible) motion(cn, e, iso_attente, iso_valeurs, a, move_places_chain(cn, e));
  else action_clear(a);
  iso_attente = 0;
  return 0;
}

void iso_exec_code(ACTION* a) {
  CN* cn = mach_cn_current();
  ACTIONSLOT* s = a ? action_find_slot(a, ACTION_MINOR_VALUE) : nullptr;
  if (!cn || !s || !s->present || s->count < 2) return;
  int n = util_trunc_int(s->values[0]);
  if (n < 0 || n >= (int)cn->codes.size()) return;
  float v = s->values[1];
  BUF* w = iso_word_new();
  if (!w) return;
  w->kind = ISO_WORD_CODE;
  w->code = n;
  w->value = v;
  float state[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (ETAT* e = mach_etat_current()) iso_kin_part(e->xyzabc, state);
  iso_apply_word(cn, 1, w, state);
}
