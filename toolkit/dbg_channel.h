// The debug channel: a line-oriented trace of the kernel, the messages and
// the toolkit. It goes to a local sink only, an append-only file or standard
// error, and stays closed unless opened; nothing is sent anywhere else.
#pragma once

// Opens the channel on the file of that path ("-" standard error) and
// writes "INIT debug"; null or "" closes it. 0 done, 1 the file cannot be
// opened (the channel is then closed).
int dbg_open(const char* path);
int dbg_is_open();
// One line on the channel; nothing while it is closed.
void dbg_write(const char* text);
void dbg_print(const char* text);
