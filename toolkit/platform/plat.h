// The platform layer in place of the native window system: everything the
// toolkit calls to make windows, draw and read input.
#pragma once
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_msg.h"
#include "toolkit/platform/plat_png.h"
#include "toolkit/platform/plat_types.h"
#include "toolkit/platform/plat_win.h"
