/*
 * Compiles macro statements into MACROLINEs and releases them again. macro_compile_file reads
 * statements and hands each to macro_add_line, which records the label and appends a line;
 * macro_compile_line then sorts the statement by its first word, and macro_compile_args splits
 * what follows a "/" into code and value pairs. Many results are offsets into the line's own text,
 * so that text must not change afterwards. Bad input and failed allocations end in a fatal message
 * rather than an error return.
 */
#include "kernel/lang/macro.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait_read.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void fatal_word(int index, const char* word) {
  msg_fatal(msg_fmt_str(2, index, word));
}

[[noreturn]] void fatal_macro(int index, const char* text, const char* word) {
  msg_fatal(msg_fmt_macro(2, index, text, word));
}

// The copy belongs to the line and is released by macro_free_lines.
char* dup_range(const char* from, size_t n, const char* word) {
  char* s = static_cast<char*>(std::malloc(n + 1));
  if (!s) fatal_word(17, word);
  std::memcpy(s, from, n);
  s[n] = '\0';
  return s;
}

// Offset of the ")" that closes the "(" just before i, or the end of the text.
size_t matching_paren(const char* text, size_t i) {
  // In "IF(A(1)+2)X" with i at 3, depth goes to 2 at offset 4, back to 1 at 6 and to 0 at 9, so 9
  // is returned.
  int depth = 1;
  for (; text[i]; i++) {
    if (text[i] == '(') depth++;
    else if (text[i] == ')' && --depth == 0) break;
  }
  return i;
}

// Turns the negative index of a failed search into a null pointer. The pointer leads into
// cn->majors and lasts only until that vector is reallocated.
const MAJOR* major_at(CN* cn, int32_t index) {
  if (index < 0 || index >= (int32_t)cn->majors.size()) return nullptr;
  return &cn->majors[(size_t)index];
}

}  // namespace

MACRO* macro_new() {
  MACRO* m = static_cast<MACRO*>(std::calloc(1, sizeof(MACRO)));
  if (!m) msg_fatal(msg_text(2, 14));
  return m;
}

void macro_add_arg(MACROLINE* line, int32_t code, float value) {
  int32_t n = line->arg_count + 1;
  int32_t* codes = static_cast<int32_t*>(std::realloc(line->arg_codes, sizeof(int32_t) * (size_t)n));
  if (!codes) msg_fatal(msg_text(2, 22));
  // Stored at once because realloc may have released the old block. The count is raised last, when
  // both arrays hold the new pair.
  line->arg_codes = codes;
  float* values = static_cast<float*>(std::realloc(line->arg_values, sizeof(float) * (size_t)n));
  if (!values) msg_fatal(msg_text(2, 22));
  line->arg_values = values;
  codes[n - 1] = code;
  values[n - 1] = value;
  line->arg_count = n;
}

void macro_add_line(CN* cn, const char* word_name, MACRO* m, const char* statement,
                    const char* label, int32_t source_offset) {
  if (label && label[0]) {
    // Ten characters are kept, a leading "#" included, so "#ABCDEFGHIJK" becomes "ABCDEFGHI".
    // Labels that differ only beyond the cut count as duplicates, which are fatal.
    char cut[11];
    size_t n = std::strlen(label);
    if (n > sizeof cut - 1) n = sizeof cut - 1;
    std::memcpy(cut, label, n);
    cut[n] = '\0';
    const char* name = cut[0] == '#' ? cut + 1 : cut;
    if (macro_find_label(m, name) >= 0) {
      std::string text = msg_text(2, 28);
      text += ' ';
      text += word_name;
      text += ' ';
      text += cut;
      msg_fatal(text.c_str());
    }
    if (m->label_count == m->label_capacity) {
      int32_t cap = m->label_capacity + 10;
      LABEL* labels = static_cast<LABEL*>(std::realloc(m->labels, sizeof(LABEL) * (size_t)cap));
      // A label that cannot be kept would send JUMPTO elsewhere: stop here.
      if (!labels) msg_fatal(msg_text(2, 15));
      m->labels = labels;
      m->label_capacity = cap;
    }
    LABEL& l = m->labels[m->label_count++];
    // The label names the line about to be added. With an empty statement no line follows now, so
    // the label falls to the next statement, or equals line_count if there is none.
    l.line_index = m->line_count;
    std::memset(l.name, 0, sizeof l.name);
    std::snprintf(l.name, sizeof l.name, "%s", name);
  }
  if (!statement || !statement[0]) return;
  if (m->line_count == m->line_capacity) {
    int32_t cap = m->line_capacity + 20;
    // Growing may move the array, so no MACROLINE pointer may be kept across a call that adds a
    // line.
    MACROLINE* lines = static_cast<MACROLINE*>(std::realloc(m->lines, sizeof(MACROLINE) * (size_t)cap));
    if (!lines) fatal_word(16, word_name);
    m->lines = lines;
    m->line_capacity = cap;
  }
  // The new element is raw realloc memory until it is reset. macro_add_arg and macro_free_lines
  // both need its pointers to be null or owned.
  MACROLINE* line = &m->lines[m->line_count++];
  *line = MACROLINE{};
  macro_compile_line(cn, word_name, line, statement, 0, source_offset);
}

int32_t macro_find_label(const MACRO* m, const char* name) {
  if (!m || !name) return -1;
  for (int32_t i = 0; i < m->label_count; i++)
    if (std::strcmp(m->labels[i].name, name) == 0) return m->labels[i].line_index;
  return -1;
}

void macro_compile_line(CN* cn, const char* word_name, MACROLINE* line, const char* text,
                        int32_t start, int32_t source_offset) {
  // Runs once for a plain statement and twice for a conditional one: start 0 stores the text and
  // the condition, then a call from behind the ")" compiles the action part.
  size_t p = (size_t)start;
  while (text[p] == ' ') p++;
  // A statement of blanks alone keeps the line's defaults, with no text and word -1. Blanks after
  // a condition leave the word at -1, as set by the first pass.
  if (!text[p]) return;
  // The second pass must skip this, or it would lose the condition and copy the text again.
  if (start == 0) {
    size_t n = std::strlen(text);
    line->text = dup_range(text, n, word_name);
    line->text_length = (int32_t)n;
    line->condition_word = -1;
    line->condition = nullptr;
  }
  line->word = -1;
  line->target = nullptr;
  line->arg_offset = -1;
  line->arg_count = 0;
  line->source_offset = source_offset;

  // Text words are tried first because their argument may itself contain "(", "/" or "=", which
  // the scan below would split. For a five-letter word in "ABCDE /X=1" the argument starts at
  // offset 7, after the blank and one "/".
  int32_t prefix = gram_find_major_prefix(cn, text + p);
  const MAJOR* pm = major_at(cn, prefix);
  if (pm && (pm->flags & GRAM_F_TEXT)) {
    line->word = prefix;
    size_t q = p + std::strlen(pm->name);
    while (text[q] == ' ') q++;
    if (text[q] == '/') q++;
    line->arg_offset = (int32_t)q;
    return;
  }

  std::string word;
  size_t i = p;
  // Blanks inside the word are dropped, and the character that stops the scan decides what kind of
  // statement this is.
  for (; text[i] && text[i] != '(' && text[i] != '/' && text[i] != '='; i++)
    if (text[i] != ' ') word += text[i];
  char c = text[i];
  if (c == '\0') {
    int32_t idx = gram_major_index(cn, word.c_str());
    if (idx < 0) fatal_macro(18, word.c_str(), word_name);
    line->word = idx;
    return;
  }
  if (c == '(') {
    // Only one condition may lead a statement, so this also limits the recursion to one level.
    if (start != 0) fatal_word(19, word_name);
    int32_t idx = gram_major_index(cn, word.c_str());
    if (idx < 0) fatal_macro(18, word.c_str(), word_name);
    int32_t code = cn->majors[(size_t)idx].code;
    if (code != MAJOR_IF && code != MAJOR_ELSEIF && code != MAJOR_LOOP)
      fatal_macro(20, word.c_str(), word_name);
    line->condition_word = idx;
    size_t end = matching_paren(text, i + 1);
    line->condition = dup_range(text + i + 1, end - i - 1, word_name);
    // With no closing ")" the condition runs to the end of the text, and the second pass finds
    // nothing to compile.
    size_t rest = text[end] ? end + 1 : end;
    macro_compile_line(cn, word_name, line, text, (int32_t)rest, source_offset);
    return;
  }
  if (c == '/') {
    int32_t idx = gram_major_index(cn, word.c_str());
    if (idx < 0) fatal_macro(18, word.c_str(), word_name);
    line->word = idx;
    macro_compile_args(cn, word_name, line, text, (int32_t)(i + 1));
    return;
  }
  // "=": an assignment.
  line->target = var_compile_ref(word.c_str());
  if (!line->target) fatal_macro(18, word.c_str(), word_name);
  // The right side stays as text from arg_offset on; only the target is compiled here.
  line->word = gram_major_index_code(cn, MAJOR_OP_ASSIGN);
  line->arg_offset = (int32_t)(i + 1);
}

void macro_compile_args(CN* cn, const char* word_name, MACROLINE* line, const char* text,
                        int32_t start) {
  // The first character of each argument picks its kind. In "X/12,(A+1)" with start 2, the number
  // 12 is added first, then the expression as the offset pair 6 and 9, which encloses "A+1".
  size_t i = (size_t)start;
  while (text[i] == ' ') i++;
  std::string item;
  while (text[i]) {
    char c = text[i];
    if (c == '(') {
      size_t end = matching_paren(text, i + 1);
      macro_add_arg(line, MACRO_ARG_EXPR, (float)(i + 1));
      macro_add_arg(line, MACRO_ARG_EXPR, (float)end);
      i = text[end] ? end + 1 : end;
      while (text[i] == ' ') i++;
    } else if (!is_letter(c)) {
      item.clear();
      for (; text[i] && text[i] != ','; i++) {
        if (text[i] == ' ') continue;
        // Any letter is refused in a number, so an exponent form such as 1E5 is fatal.
        if (is_letter(text[i])) fatal_macro(21, line->text ? line->text : text, word_name);
        item += text[i];
      }
      // An empty argument, as between two commas, adds nothing.
      if (!item.empty()) {
        float value = 0.0f;
        if (!util_scan_float(item.c_str(), &value)) fatal_macro(21, line->text ? line->text : text, word_name);
        macro_add_arg(line, MACRO_ARG_NUMBER, value);
      }
    } else {
      item.clear();
      size_t from = i;
      bool bracket = false;
      int depth = 0;
      for (; text[i]; i++) {
        char d = text[i];
        // Commas inside parentheses do not end the argument: "AB(1,2),C" yields "AB(1,2)" and then
        // "C".
        if (d == '(') depth++;
        else if (d == ')') depth--;
        else if (d == ',' && depth <= 0) break;
        if (d == '[') bracket = true;
        if (d != ' ') item += d;
      }
      // A minor wins over a variable of the same name. Names with "[" skip the variable search
      // and, unless they are minors, are kept as expressions.
      MINOR* m = gram_find_minor(cn, item.c_str());
      int idx = -1;
      if (m) {
        macro_add_arg(line, m->code, 0.0f);
      } else if (!bracket && (idx = var_find(item.c_str(), nullptr, nullptr)) >= 0) {
        macro_add_arg(line, MACRO_ARG_VARIABLE, (float)idx);
      } else {
        // The offsets bound the original text, blanks included, not the squeezed item.
        macro_add_arg(line, MACRO_ARG_EXPR, (float)from);
        macro_add_arg(line, MACRO_ARG_EXPR, (float)i);
      }
    }
    // Stepping over the separator is what moves the loop on when an argument was empty.
    if (text[i] == ',' || text[i] == ' ') {
      i++;
      while (text[i] == ' ') i++;
    }
  }
}

void macro_compile_file(CN* cn, const char* word_name, MACRO* m, FILE* f) {
  char statement[TRAIT_STATEMENT_SIZE];
  char label[TRAIT_LABEL_SIZE];
  char comment[TRAIT_STATEMENT_SIZE];
  // These values carry the reader's place from one call to the next, so they are set only once per
  // file.
  long position = 0;
  int32_t new_line = 1;
  int32_t lines = 0;
  while (trait_lire_instruction(f, statement, label, comment, &position, &new_line, &lines) == 0)
    macro_add_line(cn, word_name, m, statement, label, (int32_t)position);
}

void macro_free_lines(MACRO* m) {
  if (!m) return;
  for (int32_t i = 0; i < m->line_count; i++) {
    MACROLINE& l = m->lines[i];
    std::free(l.text);
    std::free(l.condition);
    std::free(l.target);
    std::free(l.arg_codes);
    std::free(l.arg_values);
    expr_code_free(l.string_code);
    expr_code_free(l.condition_code);
    expr_assign_plan_free(l.assign_plan);
  }
  std::free(m->lines);
  std::free(m->labels);
  // Clearing the pointers, counts and capacities lets macro_add_line fill the same MACRO again.
  m->lines = nullptr;
  m->labels = nullptr;
  m->line_count = m->label_count = 0;
  m->line_capacity = m->label_capacity = 0;
}

// The MAJOR itself is not freed; it only loses its relations and its macro.
void macro_free(MAJOR* major) {
  if (!major) return;
  major->relations.clear();
  major->relations.shrink_to_fit();
  if (major->macro) {
    macro_free_lines(major->macro);
    std::free(major->macro);
    major->macro = nullptr;
  }
}
