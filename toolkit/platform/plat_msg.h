// The message queue: next, translate, dispatch, default processing and quit.
#pragma once
#include <cstdint>

#include "toolkit/platform/plat_types.h"

PlatMsg plat_msg_make(PlatWin w, PlatMsgKind k, int a = 0, int b = 0);

// The next message. Changed windows are presented when the queue is empty. With wait, sleeps
// until one comes (headless: runs the next scripted step); without, answers
// false at once when there is none. The quit message comes as kind Quit once
// the queue is empty.
bool plat_next_msg(PlatMsg* msg, bool wait);
// A key down that gives a character queues that Char right after it.
void plat_translate(const PlatMsg& msg);
// Calls the window's filter, then its procedure or its own behaviour; 0 for a
// stale window.
intptr_t plat_dispatch(const PlatMsg& msg);
// What the platform does with a message nobody handled: Paint erases to the
// button face; SetCursor shows the arrow; Close destroys; a press on the menu
// bar tracks the menu, on the scroll bar scrolls; controls behave as
// controls.
intptr_t plat_default(const PlatMsg& msg);
// Sends at once (dispatch now) or posts at the end of the queue.
intptr_t plat_send(const PlatMsg& msg);
void plat_post(const PlatMsg& msg);
void plat_post_quit(int code);
int plat_quit_code();
// Return presses the first enabled id-1 push button of the form, Escape the
// id-2 one, unless the focus is on a filtered control; true when it acted.
bool plat_dialog_nav(PlatWin form, const PlatMsg& msg);
// Messages waiting (tests and benchmarks).
int plat_queue_size();
