// The GNU C library's streams show their get area (getc_unlocked reads and
// moves it in line): a line is taken from it as that macro would take it,
// a character at a time. Elsewhere both calls are the library's.
#include "base/fs_line.h"

#include <cstring>

#if defined(__GLIBC__)

long fs_tell(FILE* f) {
  if (fs_where_marked(f)) return fs_line_mark.pos;
  long pos = std::ftell(f);
  // An offset the library does not keep (-1) is asked of the system each time.
  if (pos >= 0 && f->_offset != -1 && fs_plain_get_area(f))
    fs_line_mark = {f, f->_IO_read_ptr, f->_IO_read_end, f->_offset, pos};
  return pos;
}

namespace {

// The line taken from the get area when its line feed is there, with its
// length in *n; null when the library is to read it.
inline char* gets_from_area(char* line, int size, FILE* f, std::size_t* n) {
  char* p = f->_IO_read_ptr;
  if (size <= 1 || !fs_plain_get_area(f)) return nullptr;
  std::size_t room = (std::size_t)(f->_IO_read_end - p);
  if (room > (std::size_t)size - 1) room = (std::size_t)size - 1;
  const char* feed = room ? static_cast<const char*>(std::memchr(p, '\n', room)) : nullptr;
  if (!feed) return nullptr;
  *n = (std::size_t)(feed - p) + 1;
  if (fs_where_marked(f)) {
    fs_line_mark.ptr = p + *n;
    fs_line_mark.pos += (long)*n;
  }
  f->_IO_read_ptr = p + *n;
  // The copy last: nothing is left to do after it.
  line[*n] = '\0';
  return static_cast<char*>(std::memcpy(line, p, *n));
}

// The library's reading, out of line: the common case above keeps few
// registers to save.
__attribute__((noinline)) char* gets_by_library(char* line, int size, FILE* f, std::size_t* length) {
  char* got = std::fgets(line, size, f);
  if (got && length) *length = std::strlen(line);
  return got;
}

}  // namespace

bool fs_peek(FILE* f, const char** chars, std::size_t* count) {
  if (!fs_plain_get_area(f) || f->_IO_read_ptr >= f->_IO_read_end) return false;
  *chars = f->_IO_read_ptr;
  *count = (std::size_t)(f->_IO_read_end - f->_IO_read_ptr);
  return true;
}

void fs_take(FILE* f, std::size_t n) {
  if (fs_where_marked(f)) {
    fs_line_mark.ptr += n;
    fs_line_mark.pos += (long)n;
  }
  f->_IO_read_ptr += n;
}

// Out of line: fs_tell, then the view of where it left the stream.
long fs_tell_view_unmarked(FILE* f, FS_VIEW* view) {
  long pos = fs_tell(f);
  // fs_tell kept the mark when it could: where fs_take_view will find it.
  bool marked = fs_where_marked(f);
  const char* p = f->_IO_read_ptr;
  bool shown = fs_plain_get_area(f) && p < f->_IO_read_end;
  *view = FS_VIEW{shown ? p : nullptr, shown ? (std::size_t)(f->_IO_read_end - p) : 0, marked};
  return pos;
}

char* fs_gets(char* line, int size, FILE* f) {
  std::size_t n;
  if (char* got = gets_from_area(line, size, f, &n)) return got;
  return gets_by_library(line, size, f, nullptr);
}

char* fs_gets(char* line, int size, FILE* f, std::size_t* length) {
  if (char* got = gets_from_area(line, size, f, length)) return got;
  return gets_by_library(line, size, f, length);
}

#else

long fs_tell(FILE* f) { return std::ftell(f); }
char* fs_gets(char* line, int size, FILE* f, std::size_t* length) {
  char* got = std::fgets(line, size, f);
  if (got) *length = std::strlen(line);
  return got;
}
char* fs_gets(char* line, int size, FILE* f) { return std::fgets(line, size, f); }
bool fs_peek(FILE*, const char**, std::size_t*) { return false; }
void fs_take(FILE*, std::size_t) {}
long fs_tell_view(FILE* f, FS_VIEW* view) {
  *view = FS_VIEW{};
  return std::ftell(f);
}
void fs_take_view(FILE*, const FS_VIEW&, std::size_t) {}

#endif
