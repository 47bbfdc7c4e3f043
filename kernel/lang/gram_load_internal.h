// Shared by the grammar file readers.
#pragma once

// Error box with " ERROR the file doesn't exist : path", then the exit code.
[[noreturn]] void gram_missing_file(const char* path, int exit_code);
