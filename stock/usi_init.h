// Start and release of the stock engine, and its machining settings.
#pragma once

#include "base/usi_settings.h"  // usi_tol, the machining tolerance

extern float usi_axis_cos;       // axis-change cosine (0.9995)
extern float usi_refresh_dist;   // travel between two tool redraws (10.0)
extern int usi_alert_spindle;    // alerts (1 each)
extern int usi_alert_rapid;
extern int usi_alert_noncut;
extern int usi_alert_holder;
extern float usi_min_chipvol;    // chip volume below which no alert (1.0)
extern int usi_chipvol_out;      // annotated copy of the NC source (0)
extern float usi_optim_step;     // sub-step of straight moves for it (10.0)
extern float usi_cart_low;       // thickness thresholds (0.1, 0.5)
extern float usi_cart_high;
extern int usi_compare_flags[3]; // comparison display switches (1, 1, 1)

// Start-up of the stock engine: its stocks and arrays empty, the settings at
// their defaults.
void usi_init();
// Frees the engine's stocks and work arrays; the settings stay, and the
// engine is usable again without a new usi_init.
void usi_exit();
// 1 between usi_init and the end of the program.
int usi_started();
