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
// As fs_tell(f), then fs_peek(f, &view->chars, &view->count) (count 0 when
// that is false), the stream's state tested once for both.
long fs_tell_view(FILE* f, FS_VIEW* view);
// As fs_take(f, n), for a view that fs_tell_view gave of f, with nothing
// read, sought or pushed back since: the offset is then known as marked.
void fs_take_view(FILE* f, const FS_VIEW& view, std::size_t n);
