// Command-line options of the program.
#pragma once

// Reads the option words argv[1] .. argv[argc - 1] (argv[0] is not read).
// Sets *env_index to 0, config_name (room for 256 characters) to empty and
// *toolbar_flag to 0 first. A word not beginning with "-" is a plain word:
// main_def_file when it is the first plain word after a D, else the
// configuration name; the last one of each kind wins. After "-": digits build the environment index across
// words (saturating at INT_MAX), D, L then F or U (language), d, i, m, w; any
// other character is ignored. A plain word of more than 255 characters is
// refused with a message and changes nothing.
void opt_parse_args(int argc, char** argv, char* config_name, int* env_index,
                    int* toolbar_flag);

// The message language asked by the words (-LF, -LU) and the environment
// (TMX_US), set before start-up reads it, so that a usage text or a refusal
// printed first already speaks it.
void opt_language_of_words(int argc, char** argv);
