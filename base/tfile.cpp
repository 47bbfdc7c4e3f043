// The text store: lines appended to one buffer, loading, saving and reading
// lines back.
#include "base/tfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/tk_text_colours.h"

namespace {

char* copy_text(const char* s) {
  size_t n = std::strlen(s);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

// The owned mark is read before tcolor_liberer, which zeroes it with the rest. The arrays go in
// either case, but the record itself is deleted only when it is marked as owned.
void release_runs(TFILE* t) {
  if (!t->colours) return;
  TCOLOR* c = t->colours;
  int owned = c->owned;
  tcolor_liberer(c);
  if (owned) delete c;
  t->colours = nullptr;
}

// Room for `need` more bytes in the text buffer: 5000 at first, then steps of
// 5000, as many as one line asks for.
bool text_room(TFILE* t, int64_t need) {
  // The room test is strict, so one byte stays spare. With 4990 bytes used of 5000, a need of 20
  // wants 5010 and the capacity becomes 10000.
  int64_t want = (int64_t)t->text_used + need;
  if (t->text && want < t->text_capacity) return true;
  int64_t cap = t->text ? t->text_capacity : 0;
  if (!t->text && want < TFILE_TEXT_STEP) cap = TFILE_TEXT_STEP;
  while (cap <= want) cap += TFILE_TEXT_STEP;
  if (cap > INT32_MAX) return false;
  char* p = static_cast<char*>(std::realloc(t->text, (size_t)cap));
  if (!p) return false;
  t->text = p;
  t->text_capacity = (int32_t)cap;
  return true;
}

// Makes sure of one free offset slot. When realloc fails, the old array and its capacity stay
// valid.
bool line_room(TFILE* t) {
  if (t->line_offsets && t->line_count < t->line_capacity) return true;
  int64_t cap = (int64_t)t->line_capacity + TFILE_LINE_STEP;
  if (cap > INT32_MAX / 2) return false;
  auto* p = static_cast<uint32_t*>(std::realloc(t->line_offsets, (size_t)cap * sizeof(uint32_t)));
  if (!p) return false;
  t->line_offsets = p;
  t->line_capacity = (int32_t)cap;
  return true;
}

}  // namespace

TFILE::~TFILE() { tfile_free(this); }

unsigned long tfile_name_stamp = 0;

int tfile_init(TFILE* t, int kind, const char* name) {
  // Earlier contents go first, so name must not point into t's own name or buffers.
  tfile_free(t);
  t->kind = (uint8_t)kind;
  if (!name) return 0;
  t->name = copy_text(name);
  tfile_name_stamp++;
  return t->name ? 0 : 1;
}

bool tfile_renommer(TFILE* t, const char* name) {
  // The copy is made before the old name is freed, so a failed allocation leaves the name in
  // place, and the argument may even be t's own name.
  char* copy = copy_text(name);
  if (!copy) return false;
  std::free(t->name);
  t->name = copy;
  tfile_name_stamp++;
  return true;
}

void tfile_free(TFILE* t) {
  if (!t) return;
  tfile_clear(t);
  std::free(t->title);
  std::free(t->name);
  t->title = nullptr;
  t->name = nullptr;
  t->kind = TFILE_TEXT;
  tfile_name_stamp++;   // the text may be freed: another may take its place
}

void tfile_clear(TFILE* t) {
  if (!t) return;
  std::free(t->line_offsets);
  std::free(t->text);
  t->line_offsets = nullptr;
  t->text = nullptr;
  t->line_count = t->line_capacity = 0;
  t->text_used = t->text_capacity = 0;
  t->crlf = 0;
  std::free(t->odd_ends);
  t->odd_ends = nullptr;
  t->odd_count = 0;
  t->open_line = -1;
  t->raw = 0;
  std::free(t->zero_lines);
  t->zero_lines = nullptr;
  t->zero_count = 0;
  release_runs(t);
}

const char* tfile_titre(const TFILE* t) {
  if (!t) return "";
  if (t->title) return t->title;
  return t->name ? t->name : "";
}

int tfile_set_titre(TFILE* t, const char* title) {
  char* copy = nullptr;
  // A null title leaves copy null, which clears the stored one; a failed copy returns before the
  // old title is touched.
  if (title && !(copy = copy_text(title))) return 1;
  std::free(t->title);
  t->title = copy;
  return 0;
}

int tfile_reserver(TFILE* t, int lines, int64_t bytes) {
  if (!t || lines < 0 || bytes < 0) return 1;
  // One byte above the request satisfies the strict test in text_room, so bytes must count the
  // terminating zero of each line to come.
  int64_t want = (int64_t)t->text_used + bytes + 1;
  if (want > INT32_MAX) return 1;
  if (!t->text || want > t->text_capacity) {
    char* p = static_cast<char*>(std::realloc(t->text, (size_t)want));
    if (!p) return 1;
    t->text = p;
    t->text_capacity = (int32_t)want;
  }
  int64_t slots = (int64_t)t->line_count + lines;
  if (slots > INT32_MAX / 2) return 1;
  if (!t->line_offsets || slots > t->line_capacity) {
    auto* p = static_cast<uint32_t*>(std::realloc(t->line_offsets, (size_t)std::max<int64_t>(slots, 1) * sizeof(uint32_t)));
    if (!p) return 1;
    t->line_offsets = p;
    t->line_capacity = (int32_t)std::max<int64_t>(slots, 1);
  }
  return 0;
}

int tfile_ajouter_ligne(TFILE* t, const char* text, int length) {
  if (length < 0) length = 0;
  // Both rooms are secured before a byte is stored or a count moves. Because realloc may move the
  // buffer, text must not point into it, and line pointers taken earlier have to be fetched again.
  if (!text_room(t, (int64_t)length + 1)) return -1;
  if (!line_room(t)) return -2;
  int32_t offset = t->text_used;
  if (text) std::memcpy(t->text + offset, text, (size_t)length);
  else std::memset(t->text + offset, 0, (size_t)length);
  t->text[offset + length] = '\0';
  t->text_used += length + 1;
  t->line_offsets[t->line_count++] = (uint32_t)offset;
  return offset;
}

int tfile_ouvrir(TFILE* t, const char* path) {
  tfile_free(t);
  if (!path) return 0;
  if (tfile_init(t, TFILE_TEXT, path)) return 2;
  if (!path[0]) return 1;
  return tfile_charger(t);
}

int tfile_charger(TFILE* t) {
  tfile_clear(t);
  FILE* f = t->name && t->name[0] ? fs_fopen(t->name, "rb") : nullptr;
  if (!f) {
    if ((t->text = static_cast<char*>(std::malloc(1000)))) {
      t->text_capacity = 1000;
      tfile_ajouter_ligne(t, nullptr, 0);
    }
    return 1;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  if (size < 0 || size > INT32_MAX - 16) {
    std::fclose(f);
    return 2;
  }
  // The whole file in one read: each line occupies exactly its bytes (its
  // line end becomes zeros), so it starts at its byte offset; a last line
  // without line end takes one byte more for its terminator.
  t->text = static_cast<char*>(std::malloc((size_t)size + 10));
  if (!t->text) {
    std::fclose(f);
    return 2;
  }
  t->text_capacity = (int32_t)size + 10;
  size_t got = std::fread(t->text, 1, (size_t)size, f);
  std::fclose(f);
  int32_t n = (int32_t)got;
  int result = 0;
  std::vector<uint32_t> odd;   // lines whose end is not the first line's
  std::vector<uint32_t> zeros; // (offset, length) of lines holding a zero byte
  for (int32_t start = 0; start < n;) {
    char* nl = static_cast<char*>(std::memchr(t->text + start, '\n', (size_t)(n - start)));
    int32_t end = nl ? (int32_t)(nl - t->text) : n;
    uint8_t kind = TFILE_END_NONE;
    if (nl) {
      kind = end > start && t->text[end - 1] == '\r' ? TFILE_END_CRLF : TFILE_END_LF;
      if (kind == TFILE_END_CRLF) t->text[end - 1] = '\0';
    }
    int32_t length = end - start - (kind == TFILE_END_CRLF ? 1 : 0);
    // The line end is already left out of length, so a zero found here is the file's own. The
    // length is recorded because string functions stop at that zero.
    if (std::memchr(t->text + start, '\0', (size_t)length)) {
      zeros.push_back((uint32_t)start);
      zeros.push_back((uint32_t)length);
    }
    // For a last line without line end, end equals n, and the zero lands in the spare bytes
    // allocated above.
    t->text[end] = '\0';
    if (!line_room(t)) {
      result = 3;
      break;
    }
    t->line_offsets[t->line_count++] = (uint32_t)start;
    if (start == 0) t->crlf = kind == TFILE_END_CRLF;
    if (kind == TFILE_END_NONE) t->open_line = (int64_t)start;
    else if ((kind == TFILE_END_CRLF) != (t->crlf != 0)) odd.push_back((uint32_t)start);
    start = end + 1;
  }
  t->text_used = n + (t->open_line >= 0 ? 1 : 0);
  t->raw = 1;
  // The starts were collected in ascending order, which the binary search in line_end relies on.
  if (!odd.empty()) {
    t->odd_ends = static_cast<uint32_t*>(std::malloc(odd.size() * sizeof(uint32_t)));
    if (!t->odd_ends) return 2;
    std::memcpy(t->odd_ends, odd.data(), odd.size() * sizeof(uint32_t));
    t->odd_count = (int32_t)odd.size();
  }
  if (!zeros.empty()) {
    t->zero_lines = static_cast<uint32_t*>(std::malloc(zeros.size() * sizeof(uint32_t)));
    if (!t->zero_lines) return 2;
    std::memcpy(t->zero_lines, zeros.data(), zeros.size() * sizeof(uint32_t));
    t->zero_count = (int32_t)(zeros.size() / 2);
  }
  return result;
}

// Line end of the line that starts at that offset, as it was in the file; a
// line made since (edited or added) takes the file's usual end.
static const char* line_end(const TFILE* t, uint32_t offset) {
  if (t->open_line == (int64_t)offset) return "";
  // Lines appended after loading get offsets past the loaded ones, so they match no entry and take
  // the usual end.
  bool odd = t->odd_count > 0 && std::binary_search(t->odd_ends, t->odd_ends + t->odd_count, offset);
  // An odd line flips the usual end: with crlf set it gets LF, without it CR LF.
  return (t->crlf != 0) != odd ? "\r\n" : "\n";
}

// Entry of a loaded line holding zero bytes, or null.
static uint32_t* zero_entry(const TFILE* t, uint32_t offset) {
  // The table holds pairs, so entry mid sits at 2 * mid. With zero_count 0 the loop does not run
  // and the null table is not read.
  int lo = 0, hi = t->zero_count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    uint32_t v = t->zero_lines[2 * mid];
    if (v == offset) return t->zero_lines + 2 * mid;
    if (v < offset) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

void tfile_ligne_changee(TFILE* t, uint32_t offset) {
  uint32_t* e = t ? zero_entry(t, offset) : nullptr;
  if (!e) return;
  uint32_t* last = t->zero_lines + 2 * t->zero_count;
  // Later pairs move down by one, keeping the order zero_entry searches by; nothing moves for the
  // last pair.
  std::memmove(e, e + 2, (size_t)(last - e - 2) * sizeof(uint32_t));
  t->zero_count--;
}

int tfile_sauver(TFILE* t) {
  if (!t || !t->name || !t->name[0]) return 1;
  FS_REPLACE r;
  if (!fs_replace_open(&r, t->name, "wb")) return 1;
  for (int i = 0; i < t->line_count; i++) {
    uint32_t offset = t->line_offsets[i];
    const uint32_t* zeros = zero_entry(t, offset);
    if (zeros) {
      std::fwrite(t->text + offset, 1, zeros[1], r.f);
    } else if (t->raw) {
      // A loaded text's lines are written as their bytes: a tag or colour
      // byte a line starts with is the file's own.
      std::fputs(t->text + offset, r.f);
    } else {
      const char* s = tfile_ligne(t, i, nullptr);
      std::fputs(s ? s : "", r.f);
    }
    std::fputs(line_end(t, offset), r.f);
  }
  return fs_replace_commit(&r) ? 0 : 1;
}

char* tfile_ligne(TFILE* t, int index, int* colour) {
  if (colour) *colour = tk_color_text;
  if (!t || !t->text || index < 0 || index >= t->line_count) return nullptr;
  char* p = t->text + t->line_offsets[index];
  if (*p == TFILE_TAG_START) {
    // A tag without its end byte leaves no visible text: the pointer goes to the terminator.
    char* e = std::strchr(p, TFILE_TAG_END);
    p = e ? e + 1 : p + std::strlen(p);
  }
  if (*p >= 3 && *p <= 6) {
    // Bytes 3 to 6 become classes 1 to 4, so byte 4 asks for the colour of class 2.
    if (colour) *colour = tk_text_class_colour(*p - 2);
    p++;
  }
  return p;
}

int tfile_ligne_offset(const TFILE* t, long offset) {
  if (!t || !t->line_offsets || offset < 0) return -1;
  // Loaded lines are in offset order; edited or sorted ones may not be.
  int lo = 0, hi = t->line_count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    long v = (long)t->line_offsets[mid];
    if (v == offset) return mid;
    if (v < offset) lo = mid + 1;
    else hi = mid - 1;
  }
  // A miss above proves nothing when the offsets are out of order, so the entries are compared one
  // by one.
  for (int i = 0; i < t->line_count; i++)
    if ((long)t->line_offsets[i] == offset) return i;
  return -1;
}

int tfile_code_couleur(int classe) {
  switch (classe) {
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    default: return 3;
  }
}

int tfile_ajouter(TFILE* t, long tag, int classe, const char* text) {
  if (!text) text = "";
  // strnlen stops at the limit, so a long text is not scanned to its end. A text of exactly 200
  // characters also gets the added dots.
  std::string body(text, strnlen(text, TFILE_LIST_TEXT_MAX));
  if (body.size() >= (size_t)TFILE_LIST_TEXT_MAX) body += " ...";
  char head[32];
  int n;
  // Tag 42 with class 2 gives byte 1, the digits 42, byte 2 and byte 4 before the text.
  if (tag >= 0) n = std::snprintf(head, sizeof head, "%c%ld%c%c", 1, tag, 2, tfile_code_couleur(classe));
  else n = std::snprintf(head, sizeof head, "%c", tfile_code_couleur(classe));
  // The colour byte is there with or without a tag, so tfile_ligne does not take the first byte of
  // the text for a marker.
  std::string line(head, (size_t)n);
  line += body;
  return tfile_ajouter_ligne(t, line.data(), (int)line.size());
}
