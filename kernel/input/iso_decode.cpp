// Reading one block of an NC tape and splitting it into words.
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fs_line.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util_num.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/input/iso_internal.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_state.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"

int32_t iso_attente = 0;
bool iso_bloc_illisible = false;
float iso_valeurs[13] = {};
int32_t iso_actif = 1;
bool iso_plain_reading = true;

namespace {
// The block being decoded holds a word a controller would refuse.
bool g_refused = false;
}  // namespace

namespace {

std::vector<BUF> g_mots;
int g_count = 0;
// g_mots.size(), kept beside it: every word asks whether there is room.
int g_room = 0;
// The block as decoded: the texts of its words are columns of it, and the
// level's own buffer is emptied before each statement is asked for.
char g_line[ISO_LINE_SIZE] = "";
constexpr std::size_t WORD_STEP = 5;

// The words of plain blocks, by their offset from NCODE: N, G, the
// coordinates, S, M and F, not the rotaries (their values need the state).
constexpr uint32_t plain_bit(int32_t word) { return 1u << (word - MAJOR_NCODE); }
constexpr uint32_t PLAIN_WORDS = plain_bit(MAJOR_NCODE) | plain_bit(MAJOR_GCODE) | plain_bit(MAJOR_XCODE) |
                                 plain_bit(MAJOR_YCODE) | plain_bit(MAJOR_ZCODE) | plain_bit(MAJOR_ICODE) |
                                 plain_bit(MAJOR_JCODE) | plain_bit(MAJOR_KCODE) | plain_bit(MAJOR_RCODE) |
                                 plain_bit(MAJOR_SCODE) | plain_bit(MAJOR_MCODE) | plain_bit(MAJOR_FCODE);
static_assert(MAJOR_FCODE - MAJOR_NCODE < 32 && MAJOR_MCODE - MAJOR_NCODE < 32, "every plain word within the mask");

// What the one-pass reading of plain blocks does at a byte: skip it (a
// blank or a control character), end the line there, end the text (the
// '\0'), read a word of a one-letter code (the role telling what the word
// does), or leave the block to the general reading.
enum : uint8_t { PLAIN_OTHER, PLAIN_BLANK, PLAIN_LINE_END, PLAIN_TEXT_END, PLAIN_COORDINATE, PLAIN_GCODE,
                 PLAIN_MCODE, PLAIN_REST };
struct PLAIN_AT {
  uint8_t role = PLAIN_OTHER;
  int8_t coordinate = -1;       // iso_coordinate_index of the word
  int32_t code = -1;
  int32_t format = -1;          // a valid index into the machine's formats
};

// The codes that may match at a character, by its byte, in number order:
// the longest-letters match is then taken among a few codes only. A byte
// whose codes all have that one letter resolves to the first of them.
struct CODE_INDEX {
  const CN* cn = nullptr;
  const CODE* data = nullptr;
  std::size_t count = 0;
  int32_t varcodes = -1;
  const FORMAT* formats = nullptr;
  std::size_t format_count = 0;
  std::vector<int32_t> by_byte[256];
  int32_t single[256];          // the code at that byte, -1 look among by_byte
  bool var_first[256];          // a VAR code's letters may start there
  PLAIN_AT plain_at[256];       // what a plain block does at that byte
  bool number_first[256];       // a digit or '.' that no VAR code starts with
};
CODE_INDEX g_index;

void index_build(CN* cn) {
  g_index.cn = cn;
  g_index.data = cn->codes.data();
  g_index.count = cn->codes.size();
  g_index.varcodes = cn->varcode_count;
  for (auto& v : g_index.by_byte) v.clear();
  for (std::size_t n = 0; n < cn->codes.size(); n++) {
    const CODE& c = cn->codes[n];
    if (c.state == 0) continue;
    if (c.letters[0] == '\0') {
      for (int b : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '-'})
        g_index.by_byte[b].push_back((int32_t)n);
    } else {
      g_index.by_byte[(unsigned char)c.letters[0]].push_back((int32_t)n);
    }
  }
  for (int b = 0; b < 256; b++) {
    const std::vector<int32_t>& v = g_index.by_byte[b];
    bool one_letter = !v.empty();
    for (int32_t n : v) one_letter = one_letter && cn->codes[(std::size_t)n].letters[1] == '\0' &&
                                     cn->codes[(std::size_t)n].letters[0] != '\0';
    g_index.single[b] = one_letter ? v[0] : -1;
    g_index.var_first[b] = false;
  }
  for (int k = 0; k < cn->varcode_count && k < POST_VARCODE_MAX; k++)
    if (const CODE* vc = post_code_find(cn, cn->varcodes[k]))
      g_index.var_first[(unsigned char)vc->letters[0]] = vc->letters[0] != '\0';
  for (int b = 0; b < 256; b++)
    g_index.number_first[b] = ((b >= '0' && b <= '9') || b == '.') && !g_index.var_first[b];
  g_index.formats = cn->formats.data();
  g_index.format_count = cn->formats.size();
  // A word of the one-pass reading: a one-letter code that no other code
  // starts with, no chain of codes behind it, a word of PLAIN_WORDS and a
  // format. A blank or a line end wins over a code at its byte.
  for (int b = 0; b < 256; b++) {
    PLAIN_AT& at = g_index.plain_at[b];
    at = PLAIN_AT{};
    if (b == '\n' || b == '\r' || b == '\0') {
      at.role = b ? PLAIN_LINE_END : PLAIN_TEXT_END;
      continue;
    }
    if (b == ' ' || (signed char)b <= 26) {
      at.role = PLAIN_BLANK;
      continue;
    }
    const int32_t n = g_index.single[b];
    if (n < 0) continue;
    const CODE& c = cn->codes[(std::size_t)n];
    const uint32_t d = (uint32_t)(c.word - MAJOR_NCODE);
    if (c.next >= 0 || c.number != n || d >= 32 || !((PLAIN_WORDS >> d) & 1u)) continue;
    if (c.format < 0 || (std::size_t)c.format >= cn->formats.size()) continue;
    const int k = iso_coordinate_index(c.word);
    at.role = k >= 0                    ? PLAIN_COORDINATE
              : c.word == MAJOR_GCODE ? PLAIN_GCODE
              : c.word == MAJOR_MCODE ? PLAIN_MCODE
                                      : PLAIN_REST;
    at.coordinate = (int8_t)k;
    at.code = n;
    at.format = c.format;
  }
}

bool index_current(const CN* cn) {
  return g_index.cn == cn && g_index.data == cn->codes.data() && g_index.count == cn->codes.size() &&
         g_index.varcodes == cn->varcode_count && g_index.formats == cn->formats.data() &&
         g_index.format_count == cn->formats.size();
}

void word_append(const BUF& w) {
  if ((std::size_t)g_count >= g_mots.size()) {
    try {
      g_mots.resize(g_mots.size() + WORD_STEP);
      g_room = (int)g_mots.size();
    } catch (const std::bad_alloc&) {
      msg_fatal(msg_text(9, 1));
    }
  }
  g_mots[(std::size_t)g_count++] = w;
}

// The next word, a code word of that code made in place: it is kept once
// g_count is raised past it.
inline BUF& word_begun(int32_t code) {
  if (g_count >= g_room) {
    word_append(BUF{});
    g_count--;
  }
  BUF& w = g_mots[(std::size_t)g_count];
  w = BUF{};
  w.kind = ISO_WORD_CODE;
  w.code = code;
  return w;
}

inline int32_t word_code(const CN* cn, const BUF& w) {
  if (w.kind != ISO_WORD_CODE || w.code < 0 || w.code >= (int)cn->codes.size()) return 0;
  return cn->codes[(std::size_t)w.code].word;
}

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

struct SIMPLE_BYTES {
  bool ok[256] = {};
  SIMPLE_BYTES() {
    for (const char* p = "0123456789\n\r -.NXYZ"; *p; p++) ok[(unsigned char)*p] = true;
  }
};
const SIMPLE_BYTES g_simple;

bool simple_block(const char* line) {
  const unsigned char* p = (const unsigned char*)line;
  while (g_simple.ok[*p]) p++;
  return *p == '\0';
}

// Continuation: the next line replaces the continuation character and what
// follows it, as long as the buffer has room for at least one character.
void join_lines(CN* cn, FILE* f, char* line) {
  char mark = cn->text_next[0];
  if (!mark) return;
  for (;;) {
    char* p = std::strchr(line, mark);
    if (!p) return;
    int room = ISO_LINE_SIZE - (int)(p - line);
    if (room <= 1) return;
    char saved = *p;
    if (!std::fgets(p, room, f)) {
      *p = saved;
      return;
    }
  }
}

int32_t special_index(int32_t code) {
  switch (code) {
    case MAJOR_EOB: return ISO_SPECIAL_EOB;
    case MAJOR_NCODE: return ISO_SPECIAL_N;
    case MAJOR_GCODE: return ISO_SPECIAL_G;
    case MAJOR_MCODE: return ISO_SPECIAL_M;
    case MAJOR_GETVAR: return ISO_SPECIAL_GETVAR;
    case MAJOR_SETVAR: return ISO_SPECIAL_SETVAR;
    default: return -1;
  }
}

// Applies the G or M table slot that a tape value names (the lowest slot;
// undefined slots never match) and returns its contexts.
// The slot of a G or M value in the controller's table, -1 when it has none.
int table_slot(const CN* cn, int32_t word, int v) {
  const int32_t* table = word == MAJOR_GCODE ? cn->gcode : cn->mcode;
  for (int s = 0; s < 100; s++)
    if (table[s] != -1 && table[s] == v) return s;
  return -1;
}

// A G or M word the controller defines: in its table, or by a word of the
// grammar named after it (G5), or through the machine's own G or M macro.
bool code_defined(CN* cn, const BUF& w, int32_t word) {
  int v = util_trunc_int(w.value);
  if (table_slot(cn, word, v) >= 0) return true;
  char name[GRAM_NAME_SIZE + 16];
  std::snprintf(name, sizeof name, "%s%d", cn->codes[(std::size_t)w.code].letters, v);
  if (gram_find_major(cn, name)) return true;
  const MAJOR* any = iso_codes_speciaux[word == MAJOR_GCODE ? ISO_SPECIAL_G : ISO_SPECIAL_M];
  return any && any->macro;
}

// The block as the messages show it: its first line.
std::string block_text(const char* line) { return std::string(line, std::strcspn(line, "\r\n")); }

uint32_t apply_table(CN* cn, int32_t word, float value) {
  int v = util_trunc_int(value);
  const int32_t* table = word == MAJOR_GCODE ? cn->gcode : cn->mcode;
  for (int s = 0; s < 100; s++) {
    if (table[s] == -1 || table[s] != v) continue;
    if (word == MAJOR_GCODE) {
      post_apply_gcode(s);
      return cn->gcode_ctx[s];
    }
    post_apply_mcode(s);
    return cn->mcode_ctx[s];
  }
  return 0;
}

// The code of a word in the context of its block: the chain of codes with
// the same letters is followed while the word's code requires contexts the
// block does not have; codes are the machine's n codes.
void context_walk(const CODE* codes, int32_t n, BUF& w, uint32_t ctx) {
  if (w.code < 0 || w.code >= n) return;
  if (ctx & codes[w.code].ctx_required) return;
  int32_t next = codes[w.code].next;
  for (int32_t steps = 0; next >= 0 && next < n && steps < n; steps++) {
    const CODE& d = codes[next];
    if (d.ctx_required == 0) {
      w.code = next;
    } else if (d.ctx_required & ctx) {
      w.code = next;
      return;
    }
    next = d.next;
  }
}

}  // namespace

MAJOR* iso_codes_speciaux[ISO_SPECIAL_COUNT] = {};

BUF* iso_mots() { return g_mots.data(); }
int iso_mots_count() { return g_count; }
const char* iso_ligne() { return g_line; }

int32_t iso_word_code(const CN* cn, const BUF& w) { return cn ? word_code(cn, w) : 0; }

void iso_init() {
  CN* cn = mach_cn_current();
  iso_actif = !cn || cn->text_start[0] == '\0' ? 1 : 0;
  iso_attente = 0;
  for (float& v : iso_valeurs) v = 0;
  g_count = 0;
  g_line[0] = '\0';
  for (MAJOR*& m : iso_codes_speciaux) m = nullptr;
  if (cn) {
    for (int32_t code : {MAJOR_EOB, MAJOR_NCODE, MAJOR_GCODE, MAJOR_MCODE, MAJOR_GETVAR, MAJOR_SETVAR}) {
      MAJOR* m = gram_find_major_code(cn, code);
      iso_codes_speciaux[special_index(code)] = m && m->macro ? m : nullptr;
    }
    index_build(cn);
  }
  for (int level = 0; level < TRAIT_NIVEAU_MAX; level++) iso_index_free(level);
  iso_undecoded_free();
  iso_apply_reset();
}

BUF* iso_word_new() {
  word_append(BUF{});
  return &g_mots[(std::size_t)g_count - 1];
}

CODE* iso_code_at(CN* cn, const char* text) {
  if (!index_current(cn)) index_build(cn);
  unsigned char b = (unsigned char)text[0];
  if (g_index.single[b] >= 0) return &cn->codes[(std::size_t)g_index.single[b]];
  const std::vector<int32_t>& v = g_index.by_byte[b];
  if (v.empty()) return nullptr;
  return post_code_by_text_among(cn, v.data(), (int)v.size(), text);
}

namespace {
void parse_value(CN* cn, const char* line, int* col, const CODE* code, BUF* w);
bool parse_reference(CN* cn, const char* line, int* col, int i, int sign, BUF* w);
void number_errors(const char* line, int i, const CODE* code, const POST_READ& r, BUF* w, int* col);
}  // namespace

void iso_parse_value(CN* cn, const char* line, int* col, const CODE* code, BUF* w) {
  if (!index_current(cn)) index_build(cn);
  parse_value(cn, line, col, code, w);
}

namespace {

// The depth of the variable references being read.
int g_reference_depth = 0;

// iso_parse_value with the code index known to be current. A word's value
// is read for every word of a tape: the variable references and the
// malformed numbers are read and reported out of line.
inline void parse_value(CN* cn, const char* line, int* col, const CODE* code, BUF* w) {
  const FORMAT* f = code->format >= 0 && (std::size_t)code->format < cn->formats.size()
                        ? &cn->formats[(std::size_t)code->format]
                        : nullptr;
  int i = *col;
  if (!f || f->width <= 0) {
    w->start = w->end = i;
    w->value = 0;
    return;
  }
  if (f->sign_mode == 2) {
    w->start = i;
    int taken = 0;
    while (taken < f->width && line[i] != ' ' && (signed char)line[i] > 20) {
      i++;
      taken++;
    }
    w->end = i;
    w->value = 0;
    *col = i;
    return;
  }
  while (line[i] == ' ') i++;
  w->start = i;
  if (line[i] == '=') {
    i++;
    while (line[i] == ' ') i++;
  }
  int sign = 0;
  if (line[i] == '+' || line[i] == '-') sign = line[i++] == '+' ? 1 : -1;
  w->sign = sign;
  if (g_index.var_first[(unsigned char)line[i]] && parse_reference(cn, line, col, i, sign, w)) return;
  POST_READ r;
  r.sign = sign;
  post_format_read_number(f, line, i, &r);
  w->point = r.point;
  w->end = r.used;
  w->value = r.value;
  *col = r.used;
  if ((line[r.used] == '.' && std::memchr(line + i, '.', (std::size_t)(r.used - i))) || r.missing_dot ||
      r.too_long)
    number_errors(line, i, code, r, w, col);
}

// A variable reference: the letters of a VAR code, then its number read by
// the VAR code's own format (a reference inside a reference is bounded).
// False when no VAR code's letters are at i.
__attribute__((noinline)) bool parse_reference(CN* cn, const char* line, int* col, int i, int sign, BUF* w) {
  for (int k = 0; k < cn->varcode_count && g_reference_depth < 4; k++) {
    CODE* vc = post_varcode_get(k, nullptr);
    if (!vc || !vc->letters[0]) continue;
    std::size_t len = std::strlen(vc->letters);
    if (std::strncmp(line + i, vc->letters, len) != 0) continue;
    i += (int)len;
    BUF sub;
    g_reference_depth++;
    parse_value(cn, line, &i, vc, &sub);
    g_reference_depth--;
    w->sub_code = k;
    w->end = sub.end;
    w->value = sub.value;
    w->sign = sign ? sign : 1;
    *col = i;
    return true;
  }
  return false;
}

// The reports of a number read from i: a second point, a missing point, too
// many digits.
__attribute__((noinline)) void number_errors(const char* line, int i, const CODE* code, const POST_READ& r,
                                             BUF* w, int* col) {
  if (line[r.used] == '.' && std::memchr(line + i, '.', (std::size_t)(r.used - i))) {
    // A second point (X1.2.3): no value of the number is the one meant.
    int e = r.used;
    while (line[e] == '.' || (line[e] >= '0' && line[e] <= '9')) e++;
    char text[ISO_LINE_SIZE + 200];
    std::snprintf(text, sizeof text, msg_own("iso.number_malformed"), code->letters, e - w->start,
                  line + w->start, block_text(line).c_str());
    msg_error(text);
    w->end = e;
    *col = e;
    g_refused = true;
  }
  if (r.missing_dot) msg_error(msg_fmt_str(9, 9, code->letters));
  if (r.too_long) {
    iso_bloc_illisible = true;
    char text[160];
    std::snprintf(text, sizeof text, msg_own("iso.number_too_long"), code->letters);
    msg_error(text);
    g_refused = true;
  }
}

}  // namespace

int iso_end_mark(CN* cn, const char* line, int col) {
  const char* end = cn->text_end;
  if (iso_actif != 1 || !end[0]) return 0;
  if (std::strncmp(line + col, end, std::strlen(end)) != 0) return 0;
  iso_actif = 0;
  return 1;
}

int iso_start_mark(CN* cn, const char* line, int col) {
  const char* start = cn->text_start;
  if (!start[0]) return 0;
  if (std::strncmp(line + col, start, std::strlen(start)) != 0) return 0;
  iso_actif = 1;
  return 1;
}

int iso_block_skip(const char* line, int* col) {
  if (line[*col] != '/') return 0;
  (*col)++;
  ETAT* e = mach_etat_current();
  return e && e->OPSKIP.on ? 2 : 1;
}

int iso_comment_word(CN* cn, const char* line, int* col, int* line_done) {
  for (int k = 0; k < 4; k++) {
    const char* open = cn->comment[k][0];
    if (!open[0]) continue;
    std::size_t ol = std::strlen(open);
    if (std::strncmp(line + *col, open, ol) != 0) continue;
    BUF w;
    w.comment_kind = k + 1;
    w.start = *col + (int)ol;
    int text_end = w.start;
    while (!is_line_end(line[text_end])) text_end++;
    const char* close = cn->comment[k][1];
    std::size_t cl = std::strlen(close);
    int found = -1;
    if (cl)
      for (int p = w.start; p + (int)cl <= text_end; p++)
        if (std::strncmp(line + p, close, cl) == 0) {
          found = p;
          break;
        }
    if (found >= 0) {
      w.end = found;
      *col = found + (int)cl;
    } else {
      w.end = text_end;
      *col = text_end;
      *line_done = 1;
    }
    word_append(w);
    return 1;
  }
  return 0;
}

namespace {

// iso_code_word with the code index known to be current.
int code_word(CN* cn, const char* line, int* col) {
  unsigned char b = (unsigned char)line[*col];
  int32_t single = g_index.single[b];
  CODE* c = single >= 0 ? &cn->codes[(std::size_t)single] : iso_code_at(cn, line + *col);
  if (!c) return 0;
  // The word is made in place and kept only when it took characters.
  BUF& w = word_begun(c->number);
  int i = *col + (single >= 0 ? 1 : (int)std::strlen(c->letters));
  parse_value(cn, line, &i, c, &w);
  if (i == *col) return 0;
  *col = i;
  g_count++;
  return 1;
}

// The value of a plain word from col, the column after its letter, as
// parse_value reads it by a format f of plain reading (a width within 32, no
// text value, a '.' or no separator): false for a value the general reading
// takes or reports (a variable reference, a number past the width or of more
// than 15 digits, a second point, a missing point). Nothing else is changed.
// *next: the column after the value and the blanks after it.
inline bool plain_value(const char* line, int col, const FORMAT& f, BUF& w, int* next) {
  // Walked by pointer: the digit loops keep one register moving.
  const char* p = line + col;
  while (*p == ' ') p++;
  const char* const start = p;
  int sign = 0;
  // Most values start with their digits: no '=', sign or reference.
  if (!g_index.number_first[(unsigned char)*p]) {
    if (*p == '=') {
      p++;
      while (*p == ' ') p++;
    }
    if (*p == '+' || *p == '-') sign = *p++ == '+' ? 1 : -1;
    if (g_index.var_first[(unsigned char)*p]) return false;
  }
  const int pm = f.point_mode;
  const char* const first = p;
  const char* const stop = p + f.width;
  uint64_t m = 0;
  unsigned d;
  while ((d = (unsigned)(unsigned char)*p - '0') <= 9) {
    m = m * 10 + d;
    p++;
  }
  if (p > stop) return false;
  const char* point = nullptr;
  int decimals = 0;
  if (*p == '.' && p < stop && (pm == 1 || pm == 3 || pm == 4 || pm == -1)) {
    point = p++;
    while ((d = (unsigned)(unsigned char)*p - '0') <= 9) {
      m = m * 10 + d;
      p++;
    }
    if (p > stop || *p == '.') return false;
    decimals = (int)(p - point) - 1;
  }
  float v = 0;
  if (p != first) {
    const long digits = (p - first) - (point ? 1 : 0);
    if (digits > 15 || (!point && pm == 4)) return false;
    if (digits > 0) {
      const double q = (double)(int64_t)m / POST_POW10[decimals];
      v = (float)(sign < 0 ? -q : q);
    }
    if (!point && pm == 3 && f.scale > 0) v /= static_cast<float>(f.scale);
  }
  const char* after = p;
  while (*after == ' ') after++;
  *next = (int)(after - line);
  w.start = (int)(start - line);
  w.sign = sign;
  w.point = point ? (int)(point - line) : -1;
  w.end = (int)(p - line);
  w.value = v;
  return true;
}

// A block of plain words: each of one letter that no other code starts
// with, no chain of codes behind it, of a word of PLAIN_WORDS, no variable
// reference, no malformed number, every G and M value in its table, and no
// mark, comment, block skip or undecoded character. Read in one pass, with
// every effect the general reading below has on it, in its order. False,
// the words begun left for the general reading to overwrite and nothing
// else changed, for any other block.
bool plain_block(CN* cn, char* line, bool simple) {
  // A word starts at a byte with a one-letter code only: a block whose end
  // mark, block skip or comment openers start at such a byte is left to
  // the general reading, and the others never meet them at a word.
  const int32_t* single_at = g_index.single;
  for (char c : {cn->text_end[0], '/', cn->comment[0][0][0], cn->comment[1][0][0], cn->comment[2][0][0],
                 cn->comment[3][0][0]})
    if (single_at[(unsigned char)c] >= 0) return false;
  const PLAIN_AT* plain_at = g_index.plain_at;
  const FORMAT* formats = g_index.formats;
  float values[13];
  int32_t pending = 0;
  // The G and M words' table slots in block order (an M slot s as -1 - s),
  // and the words left to iso_apply_word.
  constexpr int MAX = 8;
  int32_t tables[MAX], rest[MAX];
  int ntables = 0, nrest = 0;
  int line_end = -1;
  int len = 0;   // where the text ends, as strlen tells
  int count = 0;   // the words, kept in g_count once the block is taken
  for (int col = 0;;) {
    const PLAIN_AT& at = plain_at[(unsigned char)line[col]];
    if (at.role <= PLAIN_TEXT_END) {
      if (at.role == PLAIN_OTHER) return false;
      if (at.role == PLAIN_TEXT_END) {
        len = col;
        break;
      }
      if (at.role == PLAIN_LINE_END && line_end < 0) line_end = col;
      col++;
      continue;
    }
    const FORMAT& f = formats[at.format];
    if (f.width <= 0 || f.width > 32 || f.sign_mode == 2 || f.point_mode == 2 || f.point_mode == -2) return false;
    if (count >= g_room) {
      g_count = count;
      word_append(BUF{});
      g_count = count;
    }
    BUF& w = g_mots[(std::size_t)count];
    if (!plain_value(line, col + 1, f, w, &col)) return false;
    w.kind = ISO_WORD_CODE;
    w.code = at.code;
    w.comment_kind = 0;
    w.sub_code = -1;
    if (at.role == PLAIN_COORDINATE) {
      const int k = at.coordinate;
      values[k] = w.value;
      pending |= 1 << k;
      w.kind = ISO_WORD_USED;
    } else if (at.role != PLAIN_REST) {
      const int32_t word = at.role == PLAIN_GCODE ? MAJOR_GCODE : MAJOR_MCODE;
      const int s = table_slot(cn, word, util_trunc_int(w.value));
      if (s < 0 || ntables == MAX) return false;
      tables[ntables++] = word == MAJOR_GCODE ? s : -1 - s;
    } else {
      if (nrest == MAX) return false;
      rest[nrest++] = count;
    }
    count++;
  }
  g_count = count;
  for (int col = line_end; col >= 0 && col < len; col++)
    if (line[col] == '\n' || line[col] == '\r') line[col] = '\0';
  line[line_end >= 0 ? line_end : len] = '\0';
  std::memcpy(g_line, line, (std::size_t)len);
  g_line[len] = '\0';
  post_bloc_flags();
  for (int t = 0; !simple && t < ntables; t++) {
    if (tables[t] >= 0) post_apply_gcode(tables[t]);
    else post_apply_mcode(-1 - tables[t]);
  }
  iso_attente = ISO_PEND_BLOCK | (iso_codes_speciaux[ISO_SPECIAL_EOB] ? ISO_PEND_EOB : 0) | pending;
  for (uint32_t p = (uint32_t)pending; p; p &= p - 1) {
    const int k = std::countr_zero(p);
    iso_valeurs[k] = values[k];
  }
  const float state[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int r = 0; r < nrest; r++) iso_apply_word(cn, rest[r], &g_mots[(std::size_t)rest[r]], state);
  return true;
}

}  // namespace

int iso_code_word(CN* cn, const char* line, int* col) {
  if (!index_current(cn)) index_build(cn);
  return code_word(cn, line, col);
}

int iso_decode_block(CN* cn, FILE* f, char* line, long* position, long read_limit) {
  static bool s_cut = false;   // the previous block was a cut long line
  if (!cn || !f) return 1;
  if (read_limit >= 0 && *position >= read_limit) return 1;
  long pos = fs_tell(f);
  long back = iso_index_return(pos);
  if (back >= 0 && std::fseek(f, back, SEEK_SET) == 0) pos = back;
  *position = pos;
  g_count = 0;
  iso_bloc_illisible = false;
  g_line[0] = '\0';
  line[0] = '\0';
  std::size_t read = 0;
  if (!fs_gets(line, ISO_LINE_SIZE, f, &read)) return 1;
  g_refused = false;
  // read is the line's strlen unless the line holds a '\0' of its own; the
  // plain reading finds where the text ends itself.
  bool cut = read == ISO_LINE_SIZE - 1 && line[ISO_LINE_SIZE - 2] != '\n' && std::strlen(line) == read;
  if (cut) {
    // Peek: a line of exactly 1023 characters at the end of the file is whole.
    int c = std::fgetc(f);
    if (c == EOF) cut = false;
    else std::ungetc(c, f);
  }
  if (cut && !s_cut) msg_error(msg_own("iso.block_too_long"));
  s_cut = cut;
  if (cn->text_next[0]) join_lines(cn, f, line);
  if (opt_echo && !trait_recherche()) {
    std::string shown(line, std::strcspn(line, "\r\n"));
    msg_trace(msg_fmt_str(2, 34, shown.c_str()));
  }
  if (!trait_recherche()) putlien(trait_niveau(), pos);
  bool simple;
  if (cn->modemajuscule) {
    // The capitals and simple_block's test in one pass over the line.
    bool ok = true;
    for (char* p = line; *p; p++) {
      if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
      ok = ok && g_simple.ok[(unsigned char)*p];
    }
    simple = ok;
  } else {
    simple = simple_block(line);
  }
  if (!index_current(cn)) index_build(cn);
  if (iso_plain_reading && iso_actif == 1) {
    if (plain_block(cn, line, simple)) return 0;
    g_count = 0;
  }
  const std::size_t len = std::strlen(line);

  char undecoded[ISO_LINE_SIZE];
  int nund = 0;
  bool skip_tested = simple;
  const char end_first = cn->text_end[0];
  const char open1 = cn->comment[0][0][0], open2 = cn->comment[1][0][0], open3 = cn->comment[2][0][0],
             open4 = cn->comment[3][0][0];
  int line_end = -1;      // the first line end, where the text stops
  bool broken = false;
  for (int col = 0; col < (int)len;) {
    char c = line[col];
    if (c == '\n' || c == '\r') {
      if (line_end < 0) line_end = col;
      line[col++] = '\0';
      continue;
    }
    if (c == ' ' || (signed char)c <= 26) {
      col++;
      continue;
    }
    if (c == end_first && iso_end_mark(cn, line, col)) {
      g_count = 0;
      return 1;
    }
    if (!iso_actif && !iso_start_mark(cn, line, col)) {
      col++;
      continue;
    }
    if (!skip_tested) {
      skip_tested = true;
      int skip = iso_block_skip(line, &col);
      if (skip == 2) {
        g_count = 0;
        return 0;
      }
      if (skip == 1) continue;
    }
    if (!simple) {
      int done = 0;
      bool opener = c == open1 || c == open2 || c == open3 || c == open4;
      if (opener && iso_comment_word(cn, line, &col, &done)) {
        if (done) {
          broken = true;
          break;
        }
        continue;
      }
    }
    if (code_word(cn, line, &col)) continue;
    iso_undecoded_add((int32_t)pos, col);
    undecoded[nund++] = c;
    col++;
  }
  int text_len = broken ? (int)std::strcspn(line, "\r\n") : line_end >= 0 ? line_end : (int)len;
  // The whole line is kept: the words after a carriage return inside it
  // take their texts from there too.
  line[text_len] = '\0';
  std::memcpy(g_line, line, len);
  g_line[len] = '\0';
  if (nund) {
    undecoded[nund] = '\0';
    msg_error(msg_fmt_str(9, 2, undecoded));
  }
  // Up to the expressions, which may run macros, the codes and the words
  // stay where they are: they are read through these.
  const CODE* codes = cn->codes.data();
  const int32_t ncodes = (int32_t)cn->codes.size();
  BUF* words = g_mots.data();
  auto word_of = [codes, ncodes](const BUF& w) -> int32_t {
    return w.kind != ISO_WORD_CODE || w.code < 0 || w.code >= ncodes ? 0 : codes[w.code].word;
  };
  // The word of each word as decoded, taken once for the tables' loops
  // below (the contexts may change it after them).
  int32_t kinds_here[64];
  std::vector<int32_t> kinds_more;
  int32_t* kinds = kinds_here;
  if (g_count > 64) {
    kinds_more.resize((std::size_t)g_count);
    kinds = kinds_more.data();
  }
  bool tables = false;   // a G or M word
  for (int i = 0; i < g_count; i++) {
    kinds[i] = word_of(words[i]);
    tables = tables || kinds[i] == MAJOR_GCODE || kinds[i] == MAJOR_MCODE;
  }
  for (int i = 0; !simple && tables && i < g_count; i++) {
    const BUF& w = words[i];
    int32_t word = kinds[i];
    if ((word != MAJOR_GCODE && word != MAJOR_MCODE) || code_defined(cn, w, word)) continue;
    char text[ISO_LINE_SIZE + 200];
    std::snprintf(text, sizeof text, msg_own("iso.code_undefined"), cn->codes[(std::size_t)w.code].letters,
                  util_trunc_int(w.value), line);
    msg_error(text);
    g_refused = true;
  }
  post_bloc_flags();
  // A block a controller would refuse changes nothing: its words stay for
  // the display, but no code of it is applied and it moves nothing. Stray
  // characters alone (9.2) leave the block's words to act, as they always did.
  if (g_refused) return 0;

  // Expressions and variables may run macros: only then are the state values
  // taken before them; otherwise they are taken when a rotary word needs them,
  // which gives the same values. Both are seen in the words as their codes
  // end up after the contexts.
  bool expressions = false, rotary = false;
  auto note = [&](const BUF& w, int32_t word) {
    expressions = expressions || w.sub_code >= 0 || word == MAJOR_EVAL || word == MAJOR_VAR ||
                  word == MAJOR_OP_LBRACKET;
    rotary = rotary || (word >= MAJOR_ACODE && word <= MAJOR_WCODE);
  };
  if (!simple) {
    uint32_t ctx = 0;
    for (int i = 0; tables && i < g_count; i++) {
      int32_t word = kinds[i];
      if (word == MAJOR_GCODE || word == MAJOR_MCODE) ctx |= apply_table(cn, word, words[i].value);
    }
    for (int i = 0; i < g_count; i++) {
      BUF& w = words[i];
      if (w.kind == ISO_WORD_CODE) {
        context_walk(codes, ncodes, w, ctx);
        ctx |= codes[w.code].ctx_set;
      }
      note(w, word_of(w));
    }
  } else {
    for (int i = 0; i < g_count; i++) note(words[i], kinds[i]);
  }
  float state[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool state_taken = false;
  auto take_state = [&] {
    if (ETAT* e = mach_etat_current()) iso_kin_part(e->xyzabc, state);
    state_taken = true;
  };
  if (!simple && expressions) take_state();
  if (expressions) {
    for (int i = 0; i < g_count; i++) {
      int32_t word = word_code(cn, g_mots[(std::size_t)i]);
      if (word == MAJOR_EVAL) {
        int k = i;
        float v = iso_expr(cn, &k);
        g_mots[(std::size_t)i].value = v;
        i = k;
      } else if (word == MAJOR_VAR) {
        iso_var_assign(cn, &i);
      }
    }
    for (int i = 0; i < g_count; i++)
      if (g_mots[(std::size_t)i].kind == ISO_WORD_CODE) g_mots[(std::size_t)i].value = iso_operand(cn, i);
  }
  if (!simple && rotary && !state_taken) take_state();
  iso_attente = ISO_PEND_BLOCK | (iso_codes_speciaux[ISO_SPECIAL_EOB] ? ISO_PEND_EOB : 0);
  for (int i = 0; i < g_count; i++) {
    BUF* w = &g_mots[(std::size_t)i];
    // The coordinates in line, the other words by iso_apply_word.
    if (w->kind == ISO_WORD_CODE && iso_apply_coordinate(word_code(cn, *w), w)) continue;
    iso_apply_word(cn, i, w, state);
  }
  return 0;
}

int iso_count_group(int g) {
  CN* cn = mach_cn_current();
  int n = 0;
  for (int i = 0; cn && i < g_count; i++) {
    const BUF& w = g_mots[(std::size_t)i];
    if (w.kind != ISO_WORD_COMMENT && w.code >= 0 && w.code == g) n++;
  }
  return n;
}

int iso_find_word(int g, int n) {
  int seen = 0;
  for (int i = 0; i < g_count; i++) {
    const BUF& w = g_mots[(std::size_t)i];
    if (w.kind != ISO_WORD_COMMENT && w.code >= 0 && w.code == g && ++seen == n) return i + 1;
  }
  return 0;
}

float iso_word_value(int g, int n) {
  int i = g < 1 ? n : iso_find_word(g, n);
  if (i < 1 || i > g_count) return 0.0f;
  return g_mots[(std::size_t)i - 1].value;
}

int iso_word_group(int n) {
  if (n < 1 || n > g_count) return 0;
  const BUF& w = g_mots[(std::size_t)n - 1];
  return w.kind == ISO_WORD_COMMENT || w.code < 0 ? 0 : w.code;
}
