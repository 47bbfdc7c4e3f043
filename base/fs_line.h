// Reading a text file a line at a time as fgets does, and telling where it
// stands as ftell does, at a fraction of their cost per call: a line whose
// line feed is already in the stream's buffer is taken straight from there,
// and the offset is known without asking while the stream stands where the
// last such line left it. In any other state (sought, read or pushed back
// by another call, a buffer to refill, a line longer than the room) the
// library calls themselves answer, so every result is theirs.
#pragma once
#include <cstddef>
#include <cstdio>

// As std::ftell(f).
long fs_tell(FILE* f);
// As std::fgets(line, size, f).
char* fs_gets(char* line, int size, FILE* f);
// As fs_gets, and when a line was read *length is no less than its strlen
// and equal to it unless the line holds a '\0' of its own.
char* fs_gets(char* line, int size, FILE* f, std::size_t* length);
// The characters the stream holds ready in its buffer, for a reader that
// scans them in place: true with their start and count (at least 1) when
// there are some and nothing stands in front of them (a pushed-back
// character, data to write); false otherwise, and always outside the GNU C
// library. Nothing is taken.
bool fs_peek(FILE* f, const char** chars, std::size_t* count);
// Takes the first n of the characters fs_peek showed, as reading them would.
void fs_take(FILE* f, std::size_t n);

// What fs_tell_view saw of a stream: its ready characters (count 0: none
// shown) and whether its offset was the one last known.
struct FS_VIEW {
  const char* chars = nullptr;
  std::size_t count = 0;
  bool marked = false;
};
// fs_tell_view(f, view): as fs_tell(f), then fs_peek(f, &view->chars,
// &view->count) (count 0 when that is false), the stream's state tested once
// for both. fs_take_view(f, view, n): as fs_take(f, n), for a view that
// fs_tell_view gave of f, with nothing read, sought or pushed back since: the
// offset is then known as marked.
#if !defined(__GLIBC__)
long fs_tell_view(FILE* f, FS_VIEW* view);
void fs_take_view(FILE* f, const FS_VIEW& view, std::size_t n);
#else
// Where fs_tell or fs_gets last knew a stream's offset. While its get area
// and the file offset behind it are the same, nothing has read, sought or
// pushed back since, and the offset is the same. A thread of its own, so
// readers in two threads never clash.
struct FS_LINE_MARK {
  const FILE* f = nullptr;
  const char* ptr = nullptr;
  const char* end = nullptr;
  long long offset = -1;
  long pos = -1;
};
inline thread_local FS_LINE_MARK fs_line_mark;

// The stream reads from its own buffer (no pushed-back characters in a
// backup area) and holds nothing to write.
inline bool fs_plain_get_area(const FILE* f) {
  return f->_IO_read_base == f->_IO_buf_base && f->_IO_write_ptr <= f->_IO_write_base;
}
inline bool fs_where_marked(const FILE* f) {
  const FS_LINE_MARK& m = fs_line_mark;
  return f == m.f && f->_IO_read_ptr == m.ptr && f->_IO_read_end == m.end && f->_offset == m.offset &&
         fs_plain_get_area(f);
}
// fs_tell_view off the mark.
long fs_tell_view_unmarked(FILE* f, FS_VIEW* view);

// In line: a reader of a line at a time asks for both at every line.
inline long fs_tell_view(FILE* f, FS_VIEW* view) {
  if (!fs_where_marked(f)) return fs_tell_view_unmarked(f, view);
  // fs_where_marked holds fs_plain_get_area: fs_peek's test of it is not made again.
  const char* p = f->_IO_read_ptr;
  const char* end = f->_IO_read_end;
  *view = FS_VIEW{p, p < end ? (std::size_t)(end - p) : 0, true};
  return fs_line_mark.pos;
}
inline void fs_take_view(FILE* f, const FS_VIEW& view, std::size_t n) {
  // Nothing has moved the stream since the view: it stands at the mark
  // exactly when it did then (and the mark is still its own).
  FS_LINE_MARK& m = fs_line_mark;
  if (view.marked && m.f == f) {
    m.ptr += n;
    m.pos += (long)n;
  }
  f->_IO_read_ptr += n;
}
#endif
