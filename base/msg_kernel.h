// What the messages need of the running kernel. The kernel's run driver
// registers these when a machine exists; with nothing registered, nothing is
// running: no input level, no recorded program, no channel.
#pragma once

struct PROG;

struct MSG_KERNEL {
  // Kind of the current input level (3: macro level), -1 when there is none.
  int (*level_kind)();
  // Name of the major word whose macro runs at the current macro level.
  const char* (*level_major)();
  // Adds 1 to the error count of the current recorded program (the count
  // grows only while recording is on; the kernel decides).
  void (*count_error)();
  // Adds 1 to the warning count of the current recorded program.
  void (*count_warning)();
  // Index of the current channel of the current machine (-1: no machine).
  int (*channel)();
  // Index of the last link of the current recorded program (link count - 1),
  // 0 when the current channel is free.
  long (*last_link)();
  // The channel's listing file names (char[256] fields of the channel).
  const char* (*error_listing_name)(const PROG* channel);
  const char* (*info_listing_name)(const PROG* channel);
  // "file:line" of the statement being processed (the innermost file level),
  // or null when no file is being read; the console's place of a message.
  const char* (*where)();
};

// Registers the kernel's functions (copied); null forgets them. Any member may
// be null: it then reads as "nothing running" for that item.
void msg_kernel_register(const MSG_KERNEL* k);
// The registered functions, or null.
const MSG_KERNEL* msg_kernel();
