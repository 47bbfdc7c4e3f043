// A text buffer kept between calls and lent to one user at a time, so that
// a hot path reuses its capacity; a nested user gets a buffer of its own.
#pragma once
#include <string>

struct LENT_SPARE {
  std::string text;
  bool lent = false;
};

// Lent by reference, not swapped in and out: swapping two strings costs more
// than the shortest texts the buffer serves.
struct LentText {
  explicit LentText(LENT_SPARE& s) : spare(s), borrowed(!s.lent), text(borrowed ? s.text : own) {
    if (borrowed) s.lent = true;
  }
  ~LentText() {
    if (borrowed) spare.lent = false;
  }
  LentText(const LentText&) = delete;
  LentText& operator=(const LentText&) = delete;

  LENT_SPARE& spare;
  bool borrowed;
  std::string own;
  std::string& text;
};
