// The listing windows (error, information, collision and the machining
// alert windows) closed from the floors below the window: the front end
// registers how; with nothing registered there are none to close.
#pragma once

void ui_text_windows_close();
void ui_hook_text_windows_close(void (*close)());
