// Program-wide start-up settings: tolerances, root directory, path of the
// start-up definition file, title text and the command-line option flags.
#pragma once

enum { MAIN_PATH_SIZE = 256 };

// Controller tolerance, model tolerance, minimum rotation (0.05, 0.5, 10.0).
extern float main_tolerance[3];
// Root directory, always ending with a backslash (value of TMX, else ".").
extern char main_root_dir[MAIN_PATH_SIZE];
// Path of the start-up definition file ("%skorvel.def" below the root,
// replaced by TMX_DATA, then by the plain word after option D).
extern char main_def_file[MAIN_PATH_SIZE];
// Title text of the main window ("KORVEL 2.9g").
extern char main_title[MAIN_PATH_SIZE];

extern int opt_debug;       // option d: machine-definition entries, state save
extern int opt_echo;        // option i: statements echoed to the trace channel
extern int opt_macro_step;  // option m: stepping may enter macro files

// Default values of the settings above.
#define MAIN_TITLE_DEFAULT "KORVEL 2.9g"
#define MAIN_DEF_FILE_NAME "korvel.def"
#define MAIN_TOL_CONTROLLER_DEFAULT 0.05f
#define MAIN_TOL_MODEL_DEFAULT 0.5f
#define MAIN_TOL_ROTATION_DEFAULT 10.0f

// Steps 1 to 4 of the start-up: tolerances, root directory from TMX, path of
// the start-up definition file (TMX_DATA replaces it), title. A TMX or
// TMX_DATA value too long for its setting is refused with a message and the
// default is kept.
void main_settings_init();
