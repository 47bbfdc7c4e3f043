// Messages of ours that the catalogue does not hold (the errors of the
// faults this program mends, the limits it adds): one table beside the
// catalogue, each key with its French and English text, shown in the
// language in force like the catalogue's.
#pragma once

struct MSG_OWN {
  const char* key;
  const char* fr;
  const char* en;
};

// Text of the key in the current language; a key the table does not hold
// gives "? key ?" (valid until the next call with an unknown key).
const char* msg_own(const char* key);
const char* msg_own_fr(const char* key);
const char* msg_own_en(const char* key);

// The whole table (tests: every key once, both texts present, the same
// printf conversions in both languages).
const MSG_OWN* msg_own_table(int* count);
