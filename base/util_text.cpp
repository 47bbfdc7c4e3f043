/*
 * Cuts a line into tokens or comma-separated fields, turns them into numbers, and classes or
 * converts single characters. The caller's index is the only state kept between calls: a reader
 * starts at *pos, builds its text in out and stores the index where it stopped, so repeated calls
 * walk the line. The number readers collect their text in a local string and pass it to
 * util_scan_int or util_scan_float, whose result they ignore.
 */
#include "base/util_text.h"

#include "base/util_num.h"

namespace {

inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int token_class(const std::string& t) {
  if (t.empty()) return -1;
  return is_letter(t[0]) ? 0 : 1;
}

bool holds_letter(const std::string& t) {
  for (char c : t)
    if (is_letter(c)) return true;
  return false;
}

}  // namespace

int util_token_next(const char* line, int* pos, char delim, std::string& out) {
  out.clear();
  int i = *pos;
  if (delim != '\0') {
    for (; line[i] != '\0'; i++) {
      char c = line[i];
      // Two delims in a row give an empty token and -1, as the end of the line does; only the move
      // of *pos tells them apart.
      if (c == delim) {
        i++;
        break;
      }
      if (c != ' ' && c != '\n' && c != '\r') out += c;
    }
  } else {
    while (line[i] == ' ') i++;
    for (; line[i] != '\0' && line[i] != ' '; i++) {
      char c = line[i];
      if (c != '\n' && c != '\r') out += c;
    }
  }
  *pos = i;
  return token_class(out);
}

int util_token_int(const char* line, int* pos, char delim, int* value) {
  std::string tok;
  // A refused token has already moved *pos, so the caller can go on with the next one. "+" passes
  // this test, reads nothing and still gives 0.
  if (util_token_next(line, pos, delim, tok) < 0 || holds_letter(tok)) return 1;
  util_scan_int(tok.c_str(), value);
  return 0;
}

int util_token_float(const char* line, int* pos, char delim, float* value) {
  std::string tok;
  // The letter test also turns away exponents: "1e3" gives 1 although util_scan_float could read
  // it.
  if (util_token_next(line, pos, delim, tok) < 0 || holds_letter(tok)) return 1;
  util_scan_float(tok.c_str(), value);
  return 0;
}

int util_not_letter(char c) { return is_letter(c) ? 0 : 1; }

int util_is_numchar(char c) { return ((c >= '0' && c <= '9') || c == '.' || c == '-') ? 1 : 0; }

int util_is_namechar(char c) {
  switch (c) {
    case '\0':  // the end of the text ends a name too
    case ' ':
    case '+':
    case '-':
    case '*':
    case '/':
    case '"':
    case '\'':
    case '[':
    case ',':
    case ')':
      return 0;
    default:
      return 1;
  }
}

int util_field_next(const char* line, int* pos, std::string& out, int stop_at_equal) {
  out.clear();
  int i = *pos;
  for (; line[i] != '\0'; i++) {
    char c = line[i];
    if (c == ',' || (stop_at_equal && c == '=')) {
      i++;
      break;
    }
    if (c != ' ' && c != '\n' && c != '\r') out += c;
  }
  *pos = i;
  return (int)out.size();
}

int util_field_next_text(const char* line, int* pos, std::string& out, int stop_at_equal) {
  out.clear();
  int i = *pos;
  for (; line[i] != '\0'; i++) {
    char c = line[i];
    if (c == ',' || (stop_at_equal && c == '=')) {
      i++;
      break;
    }
    if (c == '^') {
      // Stepping over the '^' puts *pos on the terminator, so the next call finds an empty field.
      if (line[i + 1] == '\0') {
        i++;
        break;
      }
      // The character is taken before it can end the field: "A^,B" gives "A,B".
      out += line[++i];
    } else if (c == '_') {
      out += ' ';
    } else if (c == '.') {
      out += ',';
    } else if (c != ' ' && c != '\n' && c != '\r') {
      out += c;
    }
  }
  *pos = i;
  return (int)out.size();
}

int util_field_float(const char* line, int* pos, float* value) {
  *value = 0.0f;
  std::string field;
  if (util_field_next(line, pos, field, 0) == 0) return 0;
  // A field without a number, such as "X", keeps the 0 set above and still gives 1.
  util_scan_float(field.c_str(), value);
  return 1;
}

char util_ebcdic_to_ascii(unsigned char c) {
  // The letters lie in three separate runs, each with its own offset: 0xC1 gives 'A' (0x41), 0xD1
  // 'J' (0x4A), 0xE2 'S' (0x53).
  if (c >= 0xC1 && c <= 0xC9) return (char)(c - 0x80);
  if (c >= 0xD1 && c <= 0xD9) return (char)(c - 0x87);
  if (c >= 0xE2 && c <= 0xE9) return (char)(c - 0x8F);
  if (c >= 0xF0 && c <= 0xF9) return (char)(c - 0xC0);
  switch (c) {
    case 0x40: return ' ';
    case 0x4B: return '.';
    case 0x4E: return '+';
    case 0x50: return '&';
    case 0x5A: return ';';
    case 0x5B: return '$';
    case 0x5E: return ';';
    case 0x60: return '-';
    case 0x6B: return ',';
    case 0x6C: return '%';
    case 0x6F: return '?';
    case 0x7C: return '@';
    case 0x7D: return '\'';
    case 0x7E: return '=';
    default: return '_';
  }
}
