/*
 * Walks the command-line words from left to right and stores each result straight into the
 * caller's variables or the global settings. State is kept between words, so "-D shop.def -12 job"
 * gives start-up file shop.def, environment 12 and configuration job. A second, smaller scan picks
 * out the language alone.
 */
#include "startup/opt.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/main_note.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"

void opt_parse_args(int argc, char** argv, char* config_name, int* env_index,
                    int* toolbar_flag) {
  *env_index = 0;
  config_name[0] = '\0';
  *toolbar_flag = 0;

  // Both states last across the words of one call.
  bool d_state = false;
  bool l_state = false;
  for (int a = 1; a < argc; a++) {
    const char* word = argv[a];
    if (!word) continue;
    if (word[0] != '-') {
      if (std::strlen(word) >= MAIN_PATH_SIZE) {
        main_note_too_long(msg_own("base.what_option_word"), word);
        // A refused word still uses up the D, so the next plain word is the configuration.
        d_state = false;
        continue;
      }
      // D names the one word after it: "-D file shop" and "shop -D file"
      // both give the start-up file and the configuration.
      std::snprintf(d_state ? main_def_file : config_name, MAIN_PATH_SIZE, "%s", word);
      d_state = false;
      continue;
    }
    for (const char* c = word + 1; *c; c++) {
      if (*c >= '0' && *c <= '9') {
        // Digits join across words: -1 -2 gives 12. Testing before multiplying avoids an overflow,
        // and INT_MAX once reached stays.
        int digit = *c - '0';
        *env_index = *env_index > (INT_MAX - digit) / 10 ? INT_MAX : *env_index * 10 + digit;
        continue;
      }
      switch (*c) {
        case 'D': d_state = true; break;
        case 'L': l_state = true; break;
        case 'F':
          if (l_state) { msg_language = 1; l_state = false; }
          break;
        case 'U':
          if (l_state) { msg_language = 2; l_state = false; }
          break;
        case 'd': opt_debug = 1; break;
        case 'i': opt_echo = 1; break;
        case 'm': opt_macro_step = 1; break;
        case 'w': *toolbar_flag = 1; break;
        default: break;
      }
    }
  }
}

void opt_language_of_words(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    if (w[0] != '-' || w[1] == '-') continue;
    for (const char* c = w + 1; *c; c++)
      if (*c == 'L' && (c[1] == 'F' || c[1] == 'U')) msg_language = c[1] == 'U' ? 2 : 1;
  }
  // Its presence is enough, even with an empty value; read last, it wins over -LF.
  if (std::getenv("TMX_US")) msg_language = 2;
}
