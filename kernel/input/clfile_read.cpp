// The physical layers of the CL files: blocks and segments, CATIA's records,
// the CONTROLDATA fields, and the logical record built from them; values and
// text of the words.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "kernel/input/clfile.h"
#include "kernel/input/clfile_type.h"

namespace {

// The bytes are assembled low byte first, so the result does not depend on the byte order of the
// host.
uint32_t le32(const unsigned char* b) {
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
// The result is signed: a stored length of 0x8000 or more comes out negative and fails the
// callers' "length < 4" tests.
int16_t le16(const unsigned char* b) { return (int16_t)(uint16_t)(b[0] | b[1] << 8); }

// The text behind the key serves as a printf format that receives the file position as a long, or
// -1 without a file.
void report(const char* key, FILE* f) {
  char text[256];
  std::snprintf(text, sizeof text, msg_own(key), f ? std::ftell(f) : -1L);
  msg_error(text);
}

bool blocks(const CLFILE_ETAT* s) { return s->type != CLFILE_CATIA && s->type != CLFILE_CTRLDATA; }

// Where a segment can be put back when it was only looked at.
struct Mark {
  // Reading a segment moves all three values together, and it may also have crossed into a new
  // block, so the file position alone would not be enough to go back.
  long position;
  int32_t block_left;
  int32_t padding;
};
Mark mark(const CLFILE_ETAT* s) { return {std::ftell(s->file), s->block_left, s->padding}; }
void restore(CLFILE_ETAT* s, const Mark& m) {
  std::fseek(s->file, m.position, SEEK_SET);
  s->block_left = m.block_left;
  s->padding = m.padding;
}

// The test still holds after a continuation, because append_continuation leaves words 0 to 4 in
// place.
bool is_point_record(const CLFILE_ETAT* s) {
  return s->classe == CLFILE_MOTION && s->count > 0 && (s->mots[0] == 5 || s->mots[0] == 6);
}

// A continuation: the unread words go to word 5 onward, the new ones follow.
int append_continuation(CLFILE_ETAT* s, const uint32_t* w, int n) {
  // With count 20, next 14 and 10 new words, the 6 unread words move to 5..10, the new ones fill
  // 11..20 and count becomes 21.
  int unread = s->count > s->next ? s->count - s->next : 0;
  if (5 + unread + n > CLFILE_MOTS) {
    report("kernel.clfile_too_long", s->file);
    return -1;
  }
  // Source and target can overlap here, hence memmove; the new words come from another buffer.
  std::memmove(s->mots + 5, s->mots + s->next, sizeof(uint32_t) * (size_t)unread);
  std::memcpy(s->mots + 5 + unread, w, sizeof(uint32_t) * (size_t)n);
  s->count = 5 + unread + n;
  s->next = 5;
  return 0;
}

// The words of a record that starts: sequence number, class, then its words.
int start_record(CLFILE_ETAT* s, const uint32_t* w, int n) {
  // Sequence number and class are mandatory; a record of exactly 2 words is accepted and leaves
  // count at 0.
  if (n < 2) {
    report("kernel.clfile_corrupt", s->file);
    return -1;
  }
  if (n - 2 > CLFILE_MOTS) {
    report("kernel.clfile_too_long", s->file);
    return -1;
  }
  s->record_seq = (int32_t)w[0];
  s->classe = (int32_t)w[1];
  std::memcpy(s->mots, w + 2, sizeof(uint32_t) * (size_t)(n - 2));
  s->count = n - 2;
  s->next = 0;
  s->fresh = 1;
  return 0;
}

// Returns 0 when words are ready, 1 at the end of the file, 2 when a continuation was asked for
// but none follows, -1 after a reported error.
int logique_blocks(CLFILE_ETAT* s, int continuation) {
  static uint32_t w[CLFILE_MOTS + 2];
  for (;;) {
    Mark m = mark(s);
    int flag = 0;
    int n = clfile_lire_enreg(s, w, CLFILE_MOTS + 2, &flag);
    if (n == -2) return -1;
    if (continuation) {
      if (n == -1 || flag < 2) {
        // The segment belongs to the next record, so it is put back for the next ordinary call.
        restore(s, m);
        return 2;
      }
      return append_continuation(s, w, n);
    }
    if (n == -1) return 1;
    if (flag >= 2) {
      // Only a motion record reads its points on into a continuation.
      if (is_point_record(s)) {
        // These words extend the record already in the state, so it no longer counts as freshly
        // started.
        s->fresh = 0;
        return append_continuation(s, w, n);
      }
      report("kernel.clfile_continuation", s->file);
      // The stray continuation is dropped and the search goes on with the next segment.
      continue;
    }
    if (start_record(s, w, n) != 0) return -1;
    if (flag != 1) return 0;
    // Flag 1 announces a continuation, which is joined at once so that the caller gets one record.
    // The mark allows the look ahead to be undone.
    Mark more = mark(s);
    static uint32_t c[CLFILE_MOTS + 2];
    int k = clfile_lire_enreg(s, c, CLFILE_MOTS + 2, &flag);
    if (k == -2) return -1;
    if (k == -1 || flag < 2) {
      // A first segment without its continuation is a whole record.
      restore(s, more);
      return 0;
    }
    if (s->count + k > CLFILE_MOTS) {
      report("kernel.clfile_too_long", s->file);
      return -1;
    }
    std::memcpy(s->mots + s->count, c, sizeof(uint32_t) * (size_t)k);
    s->count += k;
    return 0;
  }
}

// A record is a 12-byte header, n bytes of words and 8 trailing bytes. Only the first header word,
// the byte count n, is used.
int logique_catia(CLFILE_ETAT* s) {
  static unsigned char b[(CLFILE_MOTS + 2) * 4];
  static uint32_t w[CLFILE_MOTS + 2];
  unsigned char h[12];
  size_t got = std::fread(h, 1, 12, s->file);
  if (got == 0) return 1;
  if (got < 12) {
    report("kernel.clfile_truncated", s->file);
    return -1;
  }
  int32_t n = (int32_t)le32(h);
  // 8 bytes are the two words that start_record requires.
  if (n < 8 || n % 4 != 0) {
    report("kernel.clfile_corrupt", s->file);
    return -1;
  }
  if (n / 4 > CLFILE_MOTS + 2) {
    report("kernel.clfile_too_long", s->file);
    return -1;
  }
  if (std::fread(b, 1, (size_t)n, s->file) != (size_t)n) {
    report("kernel.clfile_truncated", s->file);
    return -1;
  }
  // The 8 bytes after the record may be missing at the end of the file.
  unsigned char tail[8];
  (void)!std::fread(tail, 1, 8, s->file);
  for (int i = 0; i < n / 4; i++) w[i] = le32(b + 4 * i);
  return start_record(s, w, n / 4);
}

// CONTROLDATA: the next field letter, skipping line ends and ';'.
int next_letter(FILE* f) {
  int c;
  do c = std::fgetc(f);
  while (c == '\n' || c == '\r' || c == ';');
  return c;
}

bool read_chars(FILE* f, char* out, int n) {
  if (std::fread(out, 1, (size_t)n, f) != (size_t)n) return false;
  out[n] = '\0';
  return true;
}

uint32_t float_word(float v) {
  uint32_t w;
  std::memcpy(&w, &v, sizeof w);
  return w;
}

// A field with digits 1250000000000000 and exponent 2 is scanned as 0.125, becomes 0.12500005 and
// ends as 12.500005.
float ctrl_float(const char* field) {
  // sign, 16 digits, then the exponent in 5 characters
  char number[24] = "0.";
  std::memcpy(number + 2, field + 1, 16);
  number[18] = '\0';
  double d = 0.0;
  util_scan_double(number, &d);
  // Added before the sign is applied, so the magnitude grows for negative numbers too.
  d += 5e-8;
  if (field[0] == '-') d = -d;
  int e = 0;
  util_scan_int(field + 17, &e);
  // Both loops stop once the value is infinite or zero, which bounds the work for a huge exponent.
  for (int i = 0; i < e && std::isfinite(d) && d != 0.0; i++) d *= 10.0;
  for (int i = 0; i > e && d != 0.0; i--) d *= 0.1;
  return (float)d;
}

int logique_ctrldata(CLFILE_ETAT* s) {
  static uint32_t w[CLFILE_MOTS + 2];
  int32_t head[3];
  // The three integers are read by separate calls because an integer takes a single word only as
  // the first field of a call.
  for (int k = 0; k < 3; k++) {
    uint32_t v = 0;
    int r = clfile_controldata(s, &v, 1, 1);
    // Running out before the first field is the normal end of the file; later it means a cut
    // record.
    if (r == -1 && k == 0) return 1;
    if (r == -1 || r == -3) {
      report("kernel.clfile_truncated", s->file);
      return -1;
    }
    // A real or text field needs two words, does not fit the room of 1 and ends up here.
    if (r != 1) {
      report("kernel.clfile_corrupt", s->file);
      return -1;
    }
    head[k] = (int32_t)v;
  }
  // The count includes sequence number and class, so a count of 5 leaves 3 fields to read and at
  // least one is required.
  if (head[0] < 3) {
    report("kernel.clfile_corrupt", s->file);
    return -1;
  }
  w[0] = (uint32_t)head[1];
  w[1] = (uint32_t)head[2];
  int r = clfile_controldata(s, w + 2, CLFILE_MOTS, head[0] - 2);
  if (r == -2) {
    report("kernel.clfile_too_long", s->file);
    return -1;
  }
  if (r < 0) {
    report("kernel.clfile_truncated", s->file);
    return -1;
  }
  return start_record(s, w, r + 2);
}

}  // namespace

int clfile_entete_enreg(CLFILE_ETAT* s) {
  // The padding of the previous block is skipped only now, when another block is wanted. Seeking
  // past the end succeeds, and the read below then finds nothing and reports the end.
  if (s->padding > 0 && std::fseek(s->file, s->padding, SEEK_CUR) != 0) return 1;
  s->padding = 0;
  unsigned char h[4];
  size_t got = std::fread(h, 1, 4, s->file);
  if (got == 0) return 1;
  if (got < 4) {
    report("kernel.clfile_truncated", s->file);
    return -1;
  }
  int32_t length = le16(h);
  // The length includes the 4 header bytes. The upper limit also keeps the padding computed below
  // from going negative.
  if (length < 4 || (s->type != CLFILE_CADDS && length > CLFILE_BLOC_MAX)) {
    report("kernel.clfile_corrupt", s->file);
    return -1;
  }
  s->block_left = length - 4;
  // A block of 700 bytes has 188 in its last 512-byte sector, so 324 are skipped; a block of 1024
  // needs none.
  if (s->type == CLFILE_CADDS) s->padding = length % 512 ? 512 - length % 512 : 0;
  else s->padding = CLFILE_BLOC_MAX - length;
  return 0;
}

// Returns the number of words, -1 at the end of the file, -2 after a reported error.
int clfile_lire_enreg(CLFILE_ETAT* s, uint32_t* out, int room, int* flag) {
  // A loop, since a block of length 4 holds no segment and is passed over.
  while (s->block_left == 0) {
    int r = clfile_entete_enreg(s);
    if (r == 1) return -1;
    if (r < 0) return -2;
  }
  unsigned char h[4];
  if (s->block_left < 4) {
    report("kernel.clfile_corrupt", s->file);
    return -2;
  }
  if (std::fread(h, 1, 4, s->file) != 4) {
    report("kernel.clfile_truncated", s->file);
    return -2;
  }
  s->block_left -= 4;
  int32_t length = le16(h);
  // The upper byte carries the segment flag: 256 gives 1, 512 gives 2.
  int32_t control = le16(h + 2);
  if (length < 4 || length - 4 > s->block_left || (length - 4) % 4 != 0) {
    report("kernel.clfile_corrupt", s->file);
    return -2;
  }
  int n = (length - 4) / 4;
  if (n > room) {
    report("kernel.clfile_too_long", s->file);
    return -2;
  }
  static unsigned char b[4 * 8192];   // the longest segment: 32767 bytes
  if (std::fread(b, 1, (size_t)n * 4, s->file) != (size_t)n * 4) {
    report("kernel.clfile_truncated", s->file);
    return -2;
  }
  for (int i = 0; i < n; i++) out[i] = le32(b + 4 * i);
  s->block_left -= length - 4;
  *flag = control / 256;
  return n;
}

// Returns the words stored, -1 when the file ends before the first field, -2 when room runs out,
// -3 when the data stops midway.
int clfile_controldata(CLFILE_ETAT* s, uint32_t* out, int room, int nfields) {
  int words = 0;
  char field[32];
  for (int k = 0; k < nfields;) {
    int c = next_letter(s->file);
    if (c == EOF) return k == 0 && words == 0 ? -1 : -3;
    if (c == 'I') {
      if (!read_chars(s->file, field, 10)) return -3;
      int v = 0;
      util_scan_int(field, &v);
      // Every integer after the first is preceded by a zero word, so that it fills two words like
      // the other fields.
      int need = k == 0 ? 1 : 2;
      if (words + need > room) return -2;
      if (need == 2) out[words++] = 0;
      out[words++] = (uint32_t)v;
    } else if (c == 'F') {
      if (!read_chars(s->file, field, 22)) return -3;
      if (words + 2 > room) return -2;
      out[words++] = float_word(ctrl_float(field));
      out[words++] = 0;
    } else if (c == 'A') {
      if (!read_chars(s->file, field, 6)) return -3;
      if (words + 2 > room) return -2;
      unsigned char t[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      std::memcpy(t, field, 6);
      out[words++] = le32(t);
      out[words++] = le32(t + 4);
    } else {
      msg_error(msg_text(4, 15));
      // An unknown letter is not counted as a field; the scan resumes at the next character.
      continue;
    }
    k++;
  }
  return words;
}

int clfile_lire_logique(CLFILE_ETAT* s, int continuation) {
  // A missing state or file reads as the end of the file.
  if (!s || !s->file) return 1;
  if (blocks(s)) return logique_blocks(s, continuation);
  if (continuation) return 2;
  return s->type == CLFILE_CATIA ? logique_catia(s) : logique_ctrldata(s);
}

float clfile_ibm_reel(uint32_t word, int ibm370, int* finite) {
  float v;
  if (!ibm370) {
    std::memcpy(&v, &word, sizeof v);
  } else if ((word >> 16) == 0) {
    v = 0.0f;
  } else {
    // Base 16 with a bias of 64: 0x41100000 has exponent 1 and fraction 0x100000, so 2^20 * 2^-20
    // gives 1.0.
    int exponent = (int)((word >> 24) & 0x7f) - 64;
    uint32_t fraction = word & 0xffffff;
    if (exponent < -30) v = 0.0f;
    else v = std::ldexp((float)fraction, 4 * exponent - 24);   // exact: 24 bits
    if (word & 0x80000000u) v = -v;
  }
  // Large exponents overflow float to infinity, which the caller learns only through this flag.
  if (finite) *finite = std::isfinite(v) ? 1 : 0;
  return v;
}

// Words are taken in pairs, to excluded, and only the first 6 of each pair's 8 characters are
// kept: four words give at most 12.
void clfile_ebcdic(const uint32_t* words, int from, int to, int ibm370, char* out, int size) {
  if (size <= 0) return;
  const uint32_t blanks = ibm370 ? 0x40404040u : 0x20202020u;   // a missing last word
  int n = 0;
  for (int i = from < 0 ? 0 : from; i < to; i += 2) {
    unsigned char b[8];
    for (int k = 0; k < 2; k++) {
      uint32_t w = i + k < to ? words[i + k] : blanks;
      for (int j = 0; j < 4; j++) b[4 * k + j] = (unsigned char)(w >> (8 * j));
    }
    for (int j = 0; j < 6 && n < size - 1; j++) {
      char c = ibm370 ? util_ebcdic_to_ascii(b[j]) : (char)b[j];
      // A zero byte becomes a blank, since it would otherwise end the text early.
      out[n++] = c == '\0' ? ' ' : c;
    }
  }
  while (n > 0 && out[n - 1] == ' ') n--;
  out[n] = '\0';
}
