// The catalogue's two tables as data: one entry a key, with its French and
// English texts (null where that table does not hold the key).
#pragma once
#include <cstddef>

struct MSG_ENTRY {
  int group;
  int index;
  const char* fr;
  const char* en;
};

struct MSG_TABLE {
  const MSG_ENTRY* entries;
  std::size_t count;
};

// Groups 1 to 5, 6, 7, 8 to 16, 17 to 19, 20 and 100: one file each.
extern const MSG_TABLE msg_texts_g1;
extern const MSG_TABLE msg_texts_g6;
extern const MSG_TABLE msg_texts_g7;
extern const MSG_TABLE msg_texts_g8;
extern const MSG_TABLE msg_texts_g17;
extern const MSG_TABLE msg_texts_g20;

// Every table above, in key order of their groups.
const MSG_TABLE* const* msg_texts_tables(std::size_t* count);
