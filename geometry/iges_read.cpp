// The IGES file reader: the file split into 80-column records, the Global
// section's delimiters, the Directory and Parameter indexes, directory
// entries and parameter tokens.
#include "geometry/iges_read.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util_mem.h"
#include "base/util_path.h"
#include "geometry/elem_slot.h"
#include "base/ui_hooks.h"
#include "base/msg_hooks.h"

// Cuts the file into fixed records, learns its delimiters, indexes the D and P sections and hands
// over to iges_build_all, which fetches entries and parameters back through the functions here.
// All of it shares iges_state and iges_delims, so one file is read at a time. iges_read_text keeps
// the order: the Global section must come before any parameter is split, and both indexes before
// building. iges_load_params fills a single buffer that iges_next_param walks with a cursor, so
// loading one entry ends the reading of the one before.
IGES_STATE iges_state;
IGES_DELIMS iges_delims = {',', ';', 80};

namespace {

constexpr size_t kCols = 80;
constexpr size_t kStride = kCols + 1;  // a zero after each record

void flush_ten() {
  for (int i = 0; i < 10; i++) ui_flush_events();
}

const char* record(size_t r) { return iges_state.text + r * kStride; }

// Integer of a fixed field; blanks read as 0, anything unreadable too.
int32_t field_int(const char* p, int width) {
  char buf[16];
  // Copied out because the next field follows without a separator and strtol would run on into its
  // digits. width must stay below 16; the calls use 7 and 8.
  std::memcpy(buf, p, (size_t)width);
  buf[width] = '\0';
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(buf, &end, 10);
  if (end == buf || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return 0;
  return (int32_t)v;
}

// A two-digit pair of the status field with blanks taken as '0'.
int32_t pair_int(const char* p) {
  int v = 0;
  for (int i = 0; i < 2; i++) {
    char c = p[i] == ' ' ? '0' : p[i];
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Slot seq - 1 holds the record that carries number seq in columns 74 to 80, so records out of
// order are still found. A slot of -1 means that no record has that number; when two have it, the
// later one wins.
int32_t* index_of(char letter, size_t* count) {
  size_t n = 0;
  for (size_t r = 0; r < iges_state.record_count; r++)
    if (record(r)[72] == letter) n++;
  size_t size = n ? n : 1;
  auto* index = (int32_t*)util_malloc(size * sizeof(int32_t));
  if (!index) return nullptr;
  for (size_t i = 0; i < size; i++) index[i] = -1;
  // Sequence numbers below 1 or beyond the section's records name nothing.
  for (size_t r = 0; r < iges_state.record_count; r++) {
    const char* rec = record(r);
    if (rec[72] != letter) continue;
    int32_t seq = field_int(rec + 73, 7);
    if (seq >= 1 && (size_t)seq <= n) index[seq - 1] = (int32_t)r;
  }
  *count = n;
  return index;
}

bool is_delim(char c) { return c == iges_delims.param || c == iges_delims.record; }

bool grow_params(size_t bytes) {
  if (bytes <= iges_state.params_cap) return true;
  // The block may move, which leaves the cursor stale until the caller sets it again, as both
  // callers do.
  void* p = util_realloc(iges_state.params, bytes);
  if (!p) return false;
  iges_state.params = (char*)p;
  iges_state.params_cap = bytes;
  return true;
}

}  // namespace

void iges_trace(const char* text) {
  for (int i = 0; i < iges_state.depth; i++) std::fputs("  ", stdout);
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
}

void iges_trace_own(const char* key, long value) {
  char text[300];
  // The message is used as the format, so the text of each key passed here must take exactly one
  // long.
  std::snprintf(text, sizeof text, msg_own(key), value);
  iges_trace(text);
}

void iges_init() {
  iges_free();
  iges_delims.param = ',';  // each file names its own delimiters
  iges_delims.record = ';';
  iges_delims.record_length = 80;
  iges_state.trace = 0;
  iges_state.depth = 0;
  iges_state.params = (char*)util_malloc(10 * 65);
  // After a failed allocation the capacity of 0 makes grow_params allocate on first use.
  iges_state.params_cap = iges_state.params ? 10 * 65 : 0;
  if (iges_state.params) iges_state.params[0] = '\0';
  iges_state.cursor = iges_state.params;
}

void iges_free() {
  util_free(iges_state.text);
  util_free(iges_state.d_index);
  util_free(iges_state.p_index);
  util_free(iges_state.params);
  // These two outlive the reset: iges_read_text sets them before iges_init, which itself calls
  // this function.
  double tol = iges_state.tolerance;
  int32_t instances = iges_state.instances;
  std::memset(&iges_state, 0, sizeof iges_state);
  iges_state.tolerance = tol;
  iges_state.instances = instances;
}

int iges_split_records(const char* data, size_t size) {
  // The record length is the first record's: 80 columns and the line end
  // that follows them.
  size_t first_end = 0;
  while (first_end < size && data[first_end] != '\n' && data[first_end] != '\r') first_end++;
  if (first_end < size) {
    int ends = 1;
    // A carriage return with a line feed counts as one line end of two bytes, giving a length of
    // 82.
    if (first_end + 1 < size && data[first_end] == '\r' && data[first_end + 1] == '\n') ends = 2;
    iges_delims.record_length = (int32_t)(kCols + (size_t)ends);
  } else {
    iges_delims.record_length = (int32_t)kCols;
  }
  // Records are counted line by line, a line longer than 80 columns giving
  // one record per 80 (a file without line ends is one such line).
  size_t records = 0;
  for (size_t i = 0; i < size;) {
    size_t j = i;
    while (j < size && data[j] != '\n' && data[j] != '\r') j++;
    // Rounded up: 80 columns give one record, 81 give two and an empty line none.
    records += (j - i + kCols - 1) / kCols;
    i = j;
    while (i < size && (data[i] == '\n' || data[i] == '\r')) i++;
  }
  auto* text = (char*)util_malloc((records ? records : 1) * kStride);
  if (!text) return 2;
  // This second walk must cut just as the first one counted, since the block has room for that
  // many records only.
  size_t r = 0;
  for (size_t i = 0; i < size;) {
    size_t j = i;
    while (j < size && data[j] != '\n' && data[j] != '\r') j++;
    for (size_t k = i; k < j; k += kCols) {
      char* rec = text + r++ * kStride;
      size_t n = j - k < kCols ? j - k : kCols;
      std::memcpy(rec, data + k, n);
      // Short lines are filled with blanks, so the section letter in column 73 can be tested in
      // every record.
      std::memset(rec + n, ' ', kCols - n);
      rec[kCols] = '\0';
    }
    i = j;
    while (i < size && (data[i] == '\n' || data[i] == '\r')) i++;
  }
  iges_state.text = text;
  iges_state.record_count = records;
  // The text already belongs to iges_state here, so the caller's iges_free releases it when 3 is
  // returned.
  if (records == 0 || text[72] != 'S') return 3;
  return 0;
}

int iges_read_global() {
  size_t first = 0;
  while (first < iges_state.record_count && record(first)[72] != 'G') first++;
  size_t last = first;
  while (last < iges_state.record_count && record(last)[72] == 'G') last++;
  // Columns 73 to 80 hold the section letter and number, not data.
  size_t len = (last - first) * 72;
  if (!grow_params(len + 80)) return 1;
  for (size_t r = first; r < last; r++) std::memcpy(iges_state.params + (r - first) * 72, record(r), 72);
  iges_state.params[len] = '\0';
  iges_state.params_len = len;
  iges_state.cursor = iges_state.params;
  int32_t i;
  double d;
  // Read with the default delimiters. In 1H,,1H;, the first call takes one character by its count,
  // the comma, and steps over the comma after it; the second then starts at 1H; and gives the
  // semicolon. An empty field keeps the default.
  char* p = iges_next_param(3, &i, &d);
  char* q = iges_next_param(3, &i, &d);
  if (p && p[0]) iges_delims.param = p[0];
  if (q && q[0]) iges_delims.record = q[0];
  util_free(p);
  util_free(q);
  iges_state.params[0] = '\0';
  iges_state.params_len = 0;
  iges_state.cursor = iges_state.params;
  return 0;
}

int32_t* iges_index_section(char letter, size_t* count) { return index_of(letter, count); }

const char* iges_de_text(int32_t seq) {
  if (seq < 1 || (size_t)seq > iges_state.d_count || !iges_state.d_index) return nullptr;
  int32_t r = iges_state.d_index[seq - 1];
  return r < 0 ? nullptr : record((size_t)r);
}

int iges_de_valid(int32_t seq) {
  // An entry starts on an odd record and has its second record.
  return seq >= 1 && seq % 2 == 1 && iges_de_text(seq) && iges_de_text(seq + 1);
}

void iges_parse_de(const char* rec, int32_t seq, IGES_DE* out) {
  std::memset(out, 0, sizeof *out);
  out->seq = seq;
  out->type = field_int(rec, 8);
  out->param = field_int(rec + 8, 8);
  out->level = field_int(rec + 32, 8);
  out->matrix = field_int(rec + 48, 8);
  int32_t blank = pair_int(rec + 64);
  out->subordinate = pair_int(rec + 66);
  if (blank != 0) out->level = 256;
  // A blanked entry gets level 256, which the remainder leaves alone, while 257 becomes 0 and 300
  // becomes 43. Negative levels stay negative and are turned to 0 in iges_build_entity.
  out->level %= 257;
  const char* second = iges_de_text(seq + 1);
  if (second) {
    out->line_count = field_int(second + 24, 8);
    out->form = field_int(second + 32, 8);
  }
}

int iges_de_at(int32_t seq, IGES_DE* out) {
  if (!iges_de_valid(seq)) {
    iges_trace_own("geometry.iges_pointer", seq);
    return 0;
  }
  iges_parse_de(iges_de_text(seq), seq, out);
  return 1;
}

int iges_load_params(int32_t expected_type, int32_t pointer, int32_t line_count) {
  // pointer counts from 1: with 10 records, pointer 9 may take 2 lines (8 + 2 = 10) but not 3.
  if (pointer < 1 || (size_t)pointer > iges_state.p_count || line_count < 1 ||
      line_count > IGES_PARAM_LINES_MAX || (size_t)pointer - 1 + (size_t)line_count > iges_state.p_count) {
    iges_trace_own("geometry.iges_params", pointer);
    return 0;
  }
  // Gaps are looked for before the copy, so a refused entry leaves the old text in place.
  for (int32_t k = 0; k < line_count; k++)
    if (iges_state.p_index[pointer - 1 + k] < 0) {
      iges_trace_own("geometry.iges_params", pointer);
      return 0;
    }
  // Parameter data ends at column 64; the columns after it point back to the directory entry.
  size_t len = (size_t)line_count * 64;
  if (!grow_params(len + 1)) {
    iges_trace_own("geometry.iges_memory", pointer);
    return 0;
  }
  for (int32_t k = 0; k < line_count; k++)
    std::memcpy(iges_state.params + (size_t)k * 64, record((size_t)iges_state.p_index[pointer - 1 + k]), 64);
  iges_state.params[len] = '\0';
  iges_state.params_len = len;
  iges_state.cursor = iges_state.params;
  // The first parameter repeats the entry's type. Taking it here leaves the cursor on the entry's
  // own data; a mismatch is reported and the reading goes on.
  int32_t type = iges_next_int();
  if (type != expected_type) std::printf(" ERROR type %d != %d\n", type, expected_type);
  return 1;
}

int iges_load_params_de(const IGES_DE* de) { return iges_load_params(de->type, de->param, de->line_count); }

// Kind 1 fills *ivalue, kind 2 *dvalue, and kind 3 returns a string that the caller frees. An
// empty or unreadable number leaves 0.
char* iges_next_param(int kind, int32_t* ivalue, double* dvalue) {
  if (ivalue) *ivalue = 0;
  if (dvalue) *dvalue = 0.0;
  char* c = iges_state.cursor;
  if (!c) return nullptr;
  char* start = c;
  char* after_h = nullptr;
  while (*c && !is_delim(*c)) {
    if (*c == 'H' && !after_h) after_h = c + 1;
    c++;
  }
  if (!*c) {
    // The cursor stays on the closing zero, so every later call also ends here with 0.
    iges_state.cursor = c;
    return nullptr;
  }
  char* result = nullptr;
  if (kind == 1 || kind == 2) {
    // The token alone, D exponents written as E (numbers only, never strings).
    char buf[80];
    size_t n = (size_t)(c - start);
    if (n > sizeof buf - 1) n = sizeof buf - 1;
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    if (kind == 2)
      for (size_t k = 0; k < n; k++)
        if (buf[k] == 'D' || buf[k] == 'd') buf[k] = 'E';
    char* end = nullptr;
    if (kind == 1) {
      errno = 0;
      long v = std::strtol(buf, &end, 10);
      if (end != buf && errno != ERANGE && v <= INT32_MAX && v >= INT32_MIN && ivalue) *ivalue = (int32_t)v;
    } else {
      double v = std::strtod(buf, &end);
      if (end != buf && dvalue) *dvalue = v;
    }
  } else if (kind == 3 && after_h) {
    char buf[16];
    size_t n = (size_t)(after_h - 1 - start);
    if (n > sizeof buf - 1) n = sizeof buf - 1;
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    long count = std::strtol(buf, nullptr, 10);
    if (count >= 0) {
      // The count is held to the text that is there.
      size_t left = std::strlen(after_h);
      // With 8HABC; as the last text, only four characters are left, and four are taken.
      size_t take = (size_t)count < left ? (size_t)count : left;
      result = (char*)util_malloc(take + 1);
      if (result) {
        std::memcpy(result, after_h, take);
        result[take] = '\0';
      }
      // Moved on by the count, so delimiters inside a string belong to it: 5HA,B;C, gives A,B;C.
      c = after_h + take;
      if (!*c) {
        iges_state.cursor = c;
        return result;
      }
    }
  }
  iges_state.cursor = c + 1;
  return result;
}

int32_t iges_next_int() {
  int32_t i;
  double d;
  iges_next_param(1, &i, &d);
  return i;
}

double iges_next_real() {
  int32_t i;
  double d;
  iges_next_param(2, &i, &d);
  return d;
}

size_t iges_params_left() {
  if (!iges_state.cursor || !iges_state.params) return 0;
  // The cursor never steps past the closing zero, so the difference does not wrap.
  return iges_state.params_len - (size_t)(iges_state.cursor - iges_state.params);
}

// Returns 0 or the step that failed: 2 or 3 for the records, 4 for the Global section, 5 and 6 for
// the D and P indexes. Each way out releases the reader's state.
int iges_read_text(const char* data, size_t size, const char* name, ELEMENT* e) {
  iges_state.tolerance = e->tolerance;
  iges_state.instances = 0;
  elem_free(e);
  iges_init();
  flush_ten();
  int r = iges_split_records(data, size);
  if (r != 0) {
    iges_free();
    return r;
  }
  flush_ten();
  if (iges_read_global() != 0) {
    iges_free();
    return 4;
  }
  flush_ten();
  iges_state.d_index = iges_index_section('D', &iges_state.d_count);
  if (!iges_state.d_index) {
    iges_free();
    return 5;
  }
  flush_ten();
  iges_state.p_index = iges_index_section('P', &iges_state.p_count);
  if (!iges_state.p_index) {
    iges_free();
    return 6;
  }
  flush_ten();
  e->kind = ELEM_IGES;
  std::snprintf(e->file_name, sizeof e->file_name, "%s", name);
  iges_build_all(e);
  iges_free();
  int faces = 0;
  for (int32_t i = 0; i < e->entity_count; i++) faces += e->entities[i].kind == ENT_FACE;
  std::printf(msg_own("geometry.iges_summary"), name, (int)e->entity_count, faces);
  std::fputc('\n', stdout);
  return 0;
}

int iges_read_file(const char* path, ELEMENT* e) {
  float tolerance = e->tolerance;
  elem_free(e);
  char mode[4];
  util_fmode(-1, mode);  // bytes as they are: the records' line ends are counted
  std::FILE* f = fs_fopen(path, mode);
  if (!f) {
    msg_status(msg_fmt_str(14, 2, path));
    return 1;
  }
  msg_status(msg_fmt_str(14, 1, path));
  ui_area_cursor(1);
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::rewind(f);
  char* data = length >= 0 ? (char*)util_malloc((size_t)length + 80) : nullptr;
  // An unknown length and a failed allocation both end here.
  if (!data) {
    std::fclose(f);
    ui_area_cursor(2);
    return 2;
  }
  size_t got = std::fread(data, 1, (size_t)length, f);
  std::fclose(f);
  std::memset(data + got, 0, 80);
  // Put back after elem_free, because iges_read_text takes the tolerance from e.
  e->tolerance = tolerance;
  int r = iges_read_text(data, got, path, e);
  util_free(data);
  if (r != 0) elem_free(e);
  ui_area_cursor(2);
  return r;
}
