// The post-processor definitions a controller definition file declares:
// format and code lines, contexts, the words they bind, the M and G code
// tables, the tape texts, comment delimiters, reading a value back from its
// format, axis address labels and the per-statement block flags.
#pragma once
#include <cstdint>
#include <string>

#include "kernel/post/post_code.h"
#include "kernel/post/post_format.h"

struct CN;
struct MAJOR;

// Code that the next word created by post_word_get receives (15000 at the
// start of each machine's definition files).
extern int32_t post_word_next;
constexpr int32_t POST_WORD_FIRST = 15000;

// Context number n (1..16) is bit 1 << (n - 1).
constexpr int POST_CTXT_COUNT = 16;

// Format line (value part: n, sign mode, zero mode, integer digits, point
// mode, keep zeros, decimals). Missing fields, a negative or too large
// number and more than 9 decimals are fatal.
void post_read_format(CN* cn, const char* text);
// Fatal "%s %d %s" of 6.11 with the count of missing values and the keyword.
[[noreturn]] void post_missing_values(const char* keyword, int count);
// Code line (value part: n, letters, format, value [, word [, contexts
// required [, contexts set]]]). Every error is fatal.
void post_read_code(CN* cn, const char* text);
// Next plain field from *pos as a context bit: empty 0, "CTXT1".."CTXT16"
// their bit, anything else fatal 6.16.
uint32_t post_read_ctxt(const char* line, int* pos);
// Binds the grammar word of that name in the current machine: an existing
// word gets a VALUE relation of count values (not when count is 0); a new one
// is created with code post_word_next (flags 0x84 and a VALUE relation when
// count is non-zero, or 0x2086 and no relation for a text word). Null when
// the name cannot be a word (empty or longer than 11 characters).
MAJOR* post_word_get(const char* name, int count, int text_flag);
MAJOR* post_word_get_in(CN* cn, const char* name, int count, int text_flag);

// M and G code tables of the current machine, slots 0..99 (another slot
// reads as undefined: -1, no context, no second value).
float post_mcode_val(int n);
uint32_t post_mcode_ctx(int n);
float post_gcode_val(int n);
uint32_t post_gcode_ctx(int n);
int32_t post_gcode_aux(int n);

// Comment delimiter of kind 0..3, side 0 opener / 1 closer ("" outside).
const char* post_comment_delim(int kind, int side);
// Start-of-tape, end-of-tape and continuation texts of the current machine.
const char* post_text_start();
const char* post_text_end();
const char* post_line_next();

// Padded address label of an axis (-1: the bed) into out; the axis's code,
// null for the bed or an axis without a code ("??").
CODE* post_axis_address(CN* cn, int axis, int min_width, std::string& out);

// Records the block flags of the state in force that differ from their modal
// values, then sets them back (before every statement read).
void post_bloc_flags();

// Reading a value back from its format, as an NC tape holds it, from
// text[0]: blanks, one '=' and the blanks after it are skipped, a sign is
// taken, then at most the format's width of digits and the separator its
// point mode allows ('.' for 1, 3, 4, -1; ',' for 2, -2). Without a
// separator, point mode 3 divides by the scale (implied decimals); other
// modes keep the digits as they are. Sign mode 2 (a text value) takes up to
// the width of characters before a blank or control character, value 0.
struct POST_READ {
  int used = 0;          // characters consumed (from text[0])
  int start = 0;         // first character of the value text
  int point = -1;        // column of the separator, -1 none
  int sign = 0;          // 1 '+', -1 '-', 0 none written
  int missing_dot = 0;   // point mode 4 and no separator
  int too_long = 0;      // digits that make no finite float: value 0
  float value = 0;
};
// 1 when a value was read, 0 when the value text is empty (value 0).
int post_format_read(const FORMAT* f, const char* text, POST_READ* r);
// The digits and separator part alone, from text[i], with r->sign already
// set by the caller (the sign is applied to the value).
int post_format_read_number(const FORMAT* f, const char* text, int i, POST_READ* r);
// The reader of every number text. post_format_read_number reads the common
// ones (a '.' or no separator, at most 15 digits within the width, a width
// up to 32) in line
// and must give these fields for them.
int post_format_read_number_general(const FORMAT* f, const char* text, int i, POST_READ* r);

// Powers of ten up to the longest fraction whose digits a double holds exactly.
inline constexpr double POST_POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Every word of a tape reads a number: the common texts are read here, in
// the decoder's loop, and the rest by the general reader.
inline int post_format_read_number(const FORMAT* f, const char* text, int i, POST_READ* r) {
  const int pm = f->point_mode;
  const int width = f->width;
  if (pm == 2 || pm == -2 || width > 32) return post_format_read_number_general(f, text, i, r);
  const bool dot = pm == 1 || pm == 3 || pm == 4 || pm == -1;
  const int stop = i + width;
  // The texts end with a '\0': the digits are taken to their end and a run
  // past the width is left to the general reader, which cuts it there.
  int k = i;
  uint64_t m = 0;
  unsigned d;
  while ((d = (unsigned)(unsigned char)text[k] - '0') <= 9) {
    m = m * 10 + d;
    k++;
  }
  if (k > stop) return post_format_read_number_general(f, text, i, r);
  int point = -1, decimals = 0;
  if (dot && k < stop && text[k] == '.') {
    point = k++;
    const int first = k;
    while ((d = (unsigned)(unsigned char)text[k] - '0') <= 9) {
      m = m * 10 + d;
      k++;
    }
    if (k > stop) return post_format_read_number_general(f, text, i, r);
    decimals = k - first;
  }
  const int digits = k - i - (point >= 0 ? 1 : 0);
  if (digits > 15) return post_format_read_number_general(f, text, i, r);
  r->point = point;
  r->used = k;
  r->value = 0;
  if (k == i) return 0;
  float v = 0;
  if (digits > 0) {
    // The integer of the digits over a power of ten is exact in a double and
    // correctly rounded.
    const double q = (double)(int64_t)m / POST_POW10[decimals];
    v = (float)(r->sign < 0 ? -q : q);
  }
  if (point < 0 && pm == 3 && f->scale > 0) v /= static_cast<float>(f->scale);
  if (point < 0 && pm == 4) r->missing_dot = 1;
  r->value = v;
  return 1;
}
