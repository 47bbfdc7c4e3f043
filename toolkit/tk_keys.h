// The codes a key callback receives: characters (is_char set) and the
// virtual keys of the platform layer, by the numbers every backend sends.
#pragma once

enum : int {
  KEY_CTRL_C = 3,
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_RETURN = 13,
  KEY_CTRL_V = 22,
  KEY_ESCAPE = 27,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_INSERT = 45,
  VK_DELETE = 46,
};
