// The M and G code tables, the tape texts and comment delimiters of the
// current machine, and the address labels of its axes.
#include <cstring>

#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/lang/vocab.h"

// Slots come from tapes and macros too: one outside 0..99 reads as undefined.
static CN* slot_cn(int n) { return n >= 0 && n < 100 ? mach_cn_current() : nullptr; }

// A slot outside 0 to 99, or no current machine, gives -1: slot 99 is read, slot 100 is not.
float post_mcode_val(int n) {
  CN* cn = slot_cn(n);
  return cn ? static_cast<float>(cn->mcode[n]) : -1.0f;
}

uint32_t post_mcode_ctx(int n) {
  CN* cn = slot_cn(n);
  return cn ? cn->mcode_ctx[n] : 0;
}

float post_gcode_val(int n) {
  CN* cn = slot_cn(n);
  return cn ? static_cast<float>(cn->gcode[n]) : -1.0f;
}

uint32_t post_gcode_ctx(int n) {
  CN* cn = slot_cn(n);
  return cn ? cn->gcode_ctx[n] : 0;
}

// 0 is also the answer for a slot out of range, so it cannot be told from a stored 0.
int32_t post_gcode_aux(int n) {
  CN* cn = slot_cn(n);
  return cn ? cn->gcode_aux[n] : 0;
}

// There are four kinds with two sides each; other indexes give an empty text, not null.
const char* post_comment_delim(int kind, int side) {
  CN* cn = mach_cn_current();
  if (!cn || kind < 0 || kind > 3 || side < 0 || side > 1) return "";
  return cn->comment[kind][side];
}

const char* post_text_start() {
  CN* cn = mach_cn_current();
  return cn ? cn->text_start : "";
}

const char* post_text_end() {
  CN* cn = mach_cn_current();
  return cn ? cn->text_end : "";
}

const char* post_line_next() {
  CN* cn = mach_cn_current();
  return cn ? cn->text_next : "";
}

// Pads every label to one common width so that columns line up. With letters "X" and "ZZ1" as the
// longest and min_width 2, "X" gets two blanks. The returned code is null for a negative axis, one
// above 8, or one without a code.
CODE* post_axis_address(CN* cn, int axis, int min_width, std::string& out) {
  const char* bed = msg_text(6, 37);
  size_t width = min_width > 0 ? static_cast<size_t>(min_width) : std::strlen(bed);
  for (int k = 0; k < 9; k++) {
    CODE* c = post_code_by_word(cn, MAJOR_XCODE + k);
    if (c && std::strlen(c->letters) > width) width = std::strlen(c->letters);
  }
  CODE* code = nullptr;
  if (axis < 0) {
    out = bed;
  } else {
    code = axis <= 8 ? post_code_by_word(cn, MAJOR_XCODE + axis) : nullptr;
    out = code ? code->letters : "??";
  }
  // Labels are only padded, never cut, so the text for a negative axis may exceed a small
  // min_width.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return code;
}
