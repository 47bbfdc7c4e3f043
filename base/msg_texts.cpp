/*
 * Gathers the six group tables into one static array, handed out by pointer with its length.
 */
#include "base/msg_texts.h"

namespace {
const MSG_TABLE* const kTables[] = {&msg_texts_g1, &msg_texts_g6,  &msg_texts_g7,
                                    &msg_texts_g8, &msg_texts_g17, &msg_texts_g20};
}

const MSG_TABLE* const* msg_texts_tables(std::size_t* count) {
  *count = sizeof kTables / sizeof kTables[0];
  return kTables;
}
