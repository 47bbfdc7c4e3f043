/*
 * Holds the start-up settings and derives the directory and definition path from TMX, then lets
 * TMX_DATA replace the path alone. Calling the initialisation again rereads both variables and
 * resets the tolerances and title, but leaves the option flags alone.
 */
#include "base/main_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/main_note.h"

float main_tolerance[3] = {MAIN_TOL_CONTROLLER_DEFAULT, MAIN_TOL_MODEL_DEFAULT,
                           MAIN_TOL_ROTATION_DEFAULT};
char main_root_dir[MAIN_PATH_SIZE] = ".\\";
char main_def_file[MAIN_PATH_SIZE] = ".\\" MAIN_DEF_FILE_NAME;
char main_title[MAIN_PATH_SIZE] = MAIN_TITLE_DEFAULT;
int opt_debug = 0;
int opt_echo = 0;
int opt_macro_step = 0;

void main_settings_init() {
  main_tolerance[0] = MAIN_TOL_CONTROLLER_DEFAULT;
  main_tolerance[1] = MAIN_TOL_MODEL_DEFAULT;
  main_tolerance[2] = MAIN_TOL_ROTATION_DEFAULT;

  // The root gets its backslash even when TMX already ends with one; the
  // room for it and for "korvel.def" is part of the check.
  const char* root = ".";
  const char* tmx = std::getenv("TMX");
  if (tmx) {
    // The file name has 10 characters, so TMX may have at most 244: 244 + 1 + 10 = 255 leaves one
    // byte for the terminator, while 245 is refused and the root stays ".".
    if (std::strlen(tmx) + 1 + std::strlen(MAIN_DEF_FILE_NAME) < MAIN_PATH_SIZE)
      root = tmx;
    else
      main_note_too_long("TMX", tmx);
  }
  std::string dir = std::string(root) + "\\";
  std::string def = dir + MAIN_DEF_FILE_NAME;
  // Both copies include the terminator; the length check above is what keeps them inside their 256
  // bytes.
  std::memcpy(main_root_dir, dir.c_str(), dir.size() + 1);
  std::memcpy(main_def_file, def.c_str(), def.size() + 1);

  const char* data = std::getenv("TMX_DATA");
  if (data) {
    // A value of 255 characters still fits with its terminator; a refused one leaves the path
    // built from the root in place.
    if (std::strlen(data) < MAIN_PATH_SIZE)
      std::snprintf(main_def_file, sizeof main_def_file, "%s", data);
    else
      main_note_too_long("TMX_DATA", data);
  }

  std::snprintf(main_title, sizeof main_title, "%s", MAIN_TITLE_DEFAULT);
}
