#include "kernel/run/trait_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/fs.h"
#include "base/fs_line.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/input/clfile_type.h"

namespace {

int32_t& g_colonne_apt = trait_lecture.colonne;
int g_cltype = TRAIT_CLTYPE_DEFAULT;   // of the statement being read

// A statement split at a comma is read on from just after the comma; the
// column limit still counts from the start of that line, so a file cut at a
// column keeps its sequence columns out whatever the split.
FILE*& g_resume_file = trait_lecture.resume_file;
long g_resume_pos = -1;
long g_resume_col = 0;
// The rest of a split line is scanned on in the line already read (reading
// it again for every statement of a long line of commas is quadratic).
long g_resume_line = -1;     // file offset of the text held in g_line at the split
size_t g_resume_index = 0;   // where the rest starts in g_line

std::string g_line;
FILE* g_line_file = nullptr;   // what g_line holds: file, offset of its first
long g_line_start = -1;        // character, column of that character in its
long g_line_col0 = 0;          // line, and (at a split) offset after its end
long g_line_end = -1;

bool read_line(FILE* f, std::string& line, long start, long col0) {
  g_line_file = nullptr;
  if (!fs_read_line(f, line)) return false;
  g_line_file = f;
  g_line_start = start;
  g_line_col0 = col0;
  return true;
}

// The C library keeps a stream's offset once the stream has been positioned,
// and then tells the position without asking the system: position each new
// stream once (a no-op for its reading).
FILE*& g_last_file = trait_lecture.last_file;

bool at_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// The characters the scan has no rule for: copied as they come.
struct PlainChars {
  bool is[256] = {};
  constexpr PlainChars() {
    for (int c = 0; c < 256; c++) is[c] = true;
    for (unsigned char c : "\n\r #$()[],/=\\") is[c] = false;  // with the '\0' that ends it
  }
};
constexpr PlainChars kPlain;

// After the "/" the commas, parentheses, "#", "=" and "/" only go in (their
// rules hold before it): the motion statements' numbers are copied in one run.
// A blank keeps its rule (after a label it starts the statement).
constexpr char kRulesAfterSlash[] = "\n\r $\\";   // with the '\0' that ends it
struct PlainAfterSlash {
  bool is[256] = {};
  constexpr PlainAfterSlash() {
    for (int c = 0; c < 256; c++) is[c] = true;
    for (unsigned char c : kRulesAfterSlash) is[c] = false;
  }
};
constexpr PlainAfterSlash kPlainAfterSlash;

// From in[j], while cap - j leaves 16: copies 16 characters to out at once as
// long as none has a rule after the "/", and returns where the first that
// has one is (or a character before it, none of those before having one), or
// where fewer than 16 are left.
size_t copy_after_slash(const char* in, char* out, size_t j, size_t cap) {
#if defined(__SSE2__)
  // The ruled characters are "\\" and some of those up to "$": a block stops
  // at the first of those, ruled or not (as "#"), and the caller's scan of
  // one character at a time decides from there.
  static_assert(sizeof kRulesAfterSlash == 6, "the rules after the slash are those below");
  const __m128i dollar = _mm_set1_epi8('$');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; cap - j >= 16; j += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), x);
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, dollar), x);
    unsigned stop = (unsigned)_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(x, backslash)));
    if (stop) return j + (size_t)__builtin_ctz(stop);
  }
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  typedef unsigned char V16 __attribute__((vector_size(16)));
  typedef signed char M16 __attribute__((vector_size(16)));
  for (; cap - j >= 16; j += 16) {
    V16 x;
    std::memcpy(&x, in + j, 16);
    std::memcpy(out + j, &x, 16);
    M16 ruled = {};
    for (char c : kRulesAfterSlash) ruled |= x == (unsigned char)c;
    uint64_t half[2];
    std::memcpy(half, &ruled, 16);
    // The lowest address is the lowest byte: the first ruled character.
    if (half[0]) return j + (size_t)__builtin_ctzll(half[0]) / 8;
    if (half[1]) return j + 8 + (size_t)__builtin_ctzll(half[1]) / 8;
  }
#else
  (void)in;
  (void)out;
  (void)cap;
#endif
  return j;
}

// A line with no character the scan has a rule for, but one "/" (after which
// only blanks, "$" and "\\" have rules left), read in place from the stream's
// buffer: what the scan gives such a line, and its length, without its copy
// into g_line (which keeps the line it holds). False, with nothing read, for
// any other line, one that the buffer does not hold whole, or one longer
// than a statement.
// *slash: where its "/" is, -1 when it has none.
// view: what fs_tell_view showed of f, nothing having moved it since.
[[gnu::always_inline]] inline bool read_plain_line(FILE* f, const FS_VIEW& view, char* statement, size_t* length,
                                                   int* slash) {
  const char* in = view.chars;
  size_t room = view.count;
  if (room == 0) return false;
  size_t cap = std::min(room, (size_t)(TRAIT_STATEMENT_SIZE - 1));
  size_t j = 0;
  // Four at a time while four are left: one bound check for them.
  for (; cap - j >= 4; j += 4) {
    if (!kPlain.is[(unsigned char)in[j]]) goto word_end;
    statement[j] = in[j];
    if (!kPlain.is[(unsigned char)in[j + 1]]) { j += 1; goto word_end; }
    statement[j + 1] = in[j + 1];
    if (!kPlain.is[(unsigned char)in[j + 2]]) { j += 2; goto word_end; }
    statement[j + 2] = in[j + 2];
    if (!kPlain.is[(unsigned char)in[j + 3]]) { j += 3; goto word_end; }
    statement[j + 3] = in[j + 3];
  }
  while (j < cap && kPlain.is[(unsigned char)in[j]]) {
    statement[j] = in[j];
    j++;
  }
word_end:
  int at = -1;
  if (j < cap && in[j] == '/') {
    at = (int)j;
    statement[j] = '/';
    j = copy_after_slash(in, statement, j + 1, cap);
    while (j < cap && kPlainAfterSlash.is[(unsigned char)in[j]]) {
      statement[j] = in[j];
      j++;
    }
  }
  // The line must end here: a line feed, or a carriage return before one.
  size_t feed = j;
  if (feed < room && in[feed] == '\r') feed++;
  // A column limit within the line cuts it: the scan's business.
  if (feed >= room || in[feed] != '\n' || (g_colonne_apt > 0 && j > (size_t)g_colonne_apt)) {
    statement[0] = '\0';
    return false;
  }
  statement[j] = '\0';
  *length = j;
  *slash = at;
  fs_take_view(f, view, feed + 1);
  return true;
}

// The CL type of the selected environment record, looked up again only when
// the record or its type name changed since the last statement.
int current_cltype() {
  static const SIMUL* s_simul = nullptr;
  static char s_name[SIMUL_FIELD_SIZE] = {};
  static int s_type = TRAIT_CLTYPE_DEFAULT;
  const SIMUL* s = simul_get(-1);
  if (s == nullptr) return clfile_type();
  bool same = s == s_simul && s->CLTYPE[0] == s_name[0] &&
              (s_name[0] == '\0' || std::strncmp(s->CLTYPE, s_name, sizeof s_name) == 0);
  if (!same) {
    s_type = clfile_type();
    s_simul = s;
    std::strncpy(s_name, s->CLTYPE, sizeof s_name);
  }
  return s_type;
}

struct Scan {
  char* stmt;
  char* label;
  char* comment;
  int len = 0;          // statement length
  int label_len = -1;   // -1: no label
  bool in_label = false;
  int slash = -1;
  bool equal = false;
  int depth = 0;
  bool escape = false;
  bool dollar = false;  // continuation "$" seen on this line
  bool ended_comma = false;
  bool comment_done = false;
  int comment_len = 0;
  bool too_long = false;

  void overflow() {
    if (!too_long) {
      too_long = true;
      msg_error(msg_text(3, 12));
    }
  }
  void put(char c) {
    if (in_label) {
      if (label_len < TRAIT_LABEL_SIZE - 1) label[label_len++] = c;
      else overflow();
      return;
    }
    if (len == 0 && c == ' ') return;
    if (len < TRAIT_STATEMENT_SIZE - 1) stmt[len++] = c;
    else overflow();
  }
  void put_comment(char c) {
    if (comment_len < TRAIT_STATEMENT_SIZE - 1) comment[comment_len++] = c;
    else overflow();
  }
};

// Copies a "$$" comment from index i of the line. With PTC a "$" in it
// continues the comment on the next line.
void copy_comment(Scan& s, FILE* f, const std::string& line, size_t i, int32_t* line_counter) {
  const std::string* cur = &line;
  std::string next;
  for (;;) {
    bool cont = false;
    for (; i < cur->size(); i++) {
      char c = (*cur)[i];
      if (at_line_end(c)) break;
      if (c == '$' && g_cltype == TRAIT_CLTYPE_PTC) {
        cont = true;
        break;
      }
      s.put_comment(c);
    }
    if (!cont) return;
    if (!fs_read_line(f, next)) return;   // the end of the file ends the comment
    (*line_counter)++;
    cur = &next;
    i = 0;
  }
}

}  // namespace

int32_t trait_colonne_apt() { return g_colonne_apt; }
void trait_set_colonne_apt(int32_t column) { g_colonne_apt = column < 0 ? 0 : column; }

int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter) {
  size_t length;
  int slash;
  return trait_lire_instruction(f, statement, label, comment, position, new_line, line_counter, &length, &slash);
}

int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter,
                           size_t* length) {
  int slash;
  return trait_lire_instruction(f, statement, label, comment, position, new_line, line_counter, length, &slash);
}

namespace {

// trait_lire_instruction's whole reading, out of line: the usual line is
// read in front of it with a frame of its own.
[[gnu::noinline]] int read_statement(FILE* f, char* statement, char* label, char* comment, long* position,
                                     int32_t* new_line, int32_t* line_counter, size_t* length, int* slash) {
  *length = 0;
  *slash = -1;
  statement[0] = '\0';
  label[0] = '\0';
  comment[0] = '\0';
  FS_VIEW view;
  long line_start = fs_tell_view(f, &view);
  if (f != g_last_file || line_start == 0) {
    if (line_start >= 0) std::fseek(f, line_start, SEEK_SET);
    g_last_file = f;
    // The seek moved the stream: what it shows is asked again (a first
    // statement, or another file's: rare).
    fs_tell_view(f, &view);
  }
  if (*new_line) *position = line_start;
  if (f != g_resume_file && read_plain_line(f, view, statement, length, slash)) {
    (*line_counter)++;
    *new_line = 1;
    return 0;
  }

  std::string& line = g_line;
  bool resume = f == g_resume_file && line_start == g_resume_pos;
  if (f == g_resume_file) g_resume_file = nullptr;
  size_t i = 0;
  long line_col0 = 0;
  if (resume && g_line_file == f && g_line_start == g_resume_line && g_resume_index <= line.size()) {
    std::fseek(f, g_line_end, SEEK_SET);
    i = g_resume_index;
    line_col0 = g_line_col0;
  } else {
    line_col0 = resume ? g_resume_col : 0;
    if (!read_line(f, line, line_start, line_col0)) return 1;
  }
  g_cltype = current_cltype();

  size_t limit = line.size();
  if (g_colonne_apt > 0) {
    // The column counts from the start of the line, whatever the split.
    long col = g_colonne_apt - line_col0;
    if (col < 0) col = 0;
    if ((size_t)col < limit) limit = (size_t)col;
  }
  (*line_counter)++;

  Scan s;
  s.stmt = statement;
  s.label = label;
  s.comment = comment;
  long comma_pos = -1;
  long comma_col = 0;
  size_t comma_index = 0;

  for (;;) {
    for (; i < limit; i++) {
      if (!s.escape && !s.dollar && !s.in_label) {
        // A run of plain characters goes in at once, up to the room left.
        size_t end = std::min(limit, i + (size_t)(TRAIT_STATEMENT_SIZE - 1 - s.len));
        const char* in = line.data();
        char* out = s.stmt + s.len;
        size_t j = i;
        const bool* plain = s.slash >= 0 ? kPlainAfterSlash.is : kPlain.is;
        while (j < end && plain[(unsigned char)in[j]]) *out++ = in[j++];
        s.len += (int)(j - i);
        i = j;
        if (i == limit) break;
      }
      char c = line[i];
      if (s.escape) {
        s.escape = false;
        if (c == '\0') break;
        if (!s.dollar) s.put(c);
        continue;
      }
      if (at_line_end(c)) break;
      if (s.dollar) {
        // After the continuation mark only a second "$" (a comment) counts.
        if (c == '$') {
          copy_comment(s, f, line, i + 1, line_counter);
          s.comment_done = true;
          break;
        }
        continue;
      }
      switch (c) {
        case ' ':
          if (s.in_label) {
            s.in_label = false;
            s.len = 0;
          } else {
            s.put(c);
          }
          break;
        case '#':
          if (s.slash < 0 && s.depth == 0) {
            s.in_label = true;
            s.label_len = 0;
          }
          s.put(c);
          break;
        case '$':
          s.dollar = true;
          break;
        case '(':
        case '[':
          s.depth++;
          s.put(c);
          break;
        case ')':
        case ']':
          s.depth--;
          s.put(c);
          break;
        case ',':
          if (s.slash < 0 && !s.equal && s.depth == 0 && g_cltype != TRAIT_CLTYPE_UG) {
            s.ended_comma = true;
            comma_pos = g_line_start + (long)i + 1;
            comma_col = line_col0 + (long)i + 1;
            comma_index = i + 1;
          } else {
            s.put(c);
          }
          break;
        case '/':
          if (s.slash < 0) s.slash = s.len;
          s.put(c);
          break;
        case '=':
          s.equal = true;
          s.put(c);
          break;
        case '\\':
          s.escape = true;
          break;
        default:
          s.put(c);
          break;
      }
      if (s.ended_comma) break;
    }
    if (s.ended_comma || s.comment_done || !s.dollar) break;
    // Continuation: the statement goes on with the next line, less its
    // leading blanks, and without the column limit.
    line_start = std::ftell(f);
    line_col0 = 0;
    if (!read_line(f, line, line_start, 0)) {
      statement[s.len] = '\0';
      *length = std::strlen(statement);
      if (s.label_len >= 0) label[s.label_len] = '\0';
      comment[s.comment_len] = '\0';
      return 1;
    }
    (*line_counter)++;
    limit = line.size();
    i = 0;
    while (i < limit && line[i] == ' ') i++;
    s.dollar = false;
    s.escape = false;
  }

  statement[s.len] = '\0';
  *length = std::strlen(statement);
  if (s.label_len >= 0) label[s.label_len] = '\0';
  comment[s.comment_len] = '\0';
  if (s.ended_comma) {
    // g_line is the line last read, so the file stands at its end.
    g_line_end = std::ftell(f);
    std::fseek(f, comma_pos, SEEK_SET);
    *new_line = 0;
    (*line_counter)--;
    g_resume_file = f;
    g_resume_pos = comma_pos;
    g_resume_col = comma_col;
    g_resume_line = g_line_start;
    g_resume_index = comma_index;
  } else {
    *new_line = 1;
  }
  return 0;
}

}  // namespace

int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter,
                           size_t* length, int* slash) {
  // A plain line of the stream last read, which needs no positioning and
  // goes on from no split: what the whole reading gives it, without its
  // frame. Any other reads from the start again (the attempt leaves nothing).
  FS_VIEW view;
  long line_start = fs_tell_view(f, &view);
  if (trait_lecture_in_place(f, line_start) && read_plain_line(f, view, statement, length, slash)) {
    label[0] = '\0';
    comment[0] = '\0';
    trait_lecture_counted(line_start, position, new_line, line_counter);
    return 0;
  }
  return read_statement(f, statement, label, comment, position, new_line, line_counter, length, slash);
}
