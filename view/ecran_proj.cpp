/*
 * Takes points between world and screen through a view, and shades faces by the light. The float
 * projection goes through the double one, so both share a single formula.
 */
#include "view/ecran_proj.h"

#include <cmath>

#include "base/util2_geom.h"
#include "view/ecran_light.h"
#include "view/ecran_view.h"

void ecran_projeter(const ECRAN* v, const float p[3], float out[3]) {
  double pd[3] = {p[0], p[1], p[2]}, o[3];
  ecran_projeter_d(v, pd, o);
  for (int i = 0; i < 3; i++) out[i] = static_cast<float>(o[i]);
}

void ecran_projeter_d(const ECRAN* v, const double p[3], double out[3]) {
  const float* r = v->rot;
  // The input is copied before anything is written, which lets out be p.
  double x = p[0], y = p[1], z = p[2];
  double r0 = r[0] * x + r[1] * y + r[2] * z;
  double r1 = r[3] * x + r[4] * y + r[5] * z;
  double r2 = r[6] * x + r[7] * y + r[8] * z;
  double s = v->scale;
  out[0] = r0 * s + v->off_x;
  // Screen y runs downwards: with off_y 300 and scale 2, a height of 50 lands at 200.
  out[1] = v->off_y - r1 * s;
  out[2] = r2 * s + v->off_z;
}

float* ecran_deprojeter(const ECRAN* v, const float s[3], float out[3]) {
  float inv[9];
  if (v->scale == 0.0f || !std::isfinite(v->scale) || util2_minv(v->rot, inv) != 0) {
    if (out != s)
      for (int i = 0; i < 3; i++) out[i] = s[i];
    return out;
  }
  // All three values are taken from s before out is written, so the two may be the same array.
  double q[3] = {(s[0] - v->off_x) / static_cast<double>(v->scale),
                 (v->off_y - s[1]) / static_cast<double>(v->scale),
                 (s[2] - v->off_z) / static_cast<double>(v->scale)};
  for (int i = 0; i < 3; i++)
    out[i] = static_cast<float>(inv[3 * i] * q[0] + inv[3 * i + 1] * q[1] + inv[3 * i + 2] * q[2]);
  return out;
}

float ecran_eclairement(const ECRAN* v, const float n[3]) {
  float light[4];
  ecran_lumiere_get(light);
  const float* r = v->rot;
  double m0 = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
  double m1 = r[3] * n[0] + r[4] * n[1] + r[5] * n[2];
  double m2 = r[6] * n[0] + r[7] * n[1] + r[8] * n[2];
  double d = light[0] * m0 + light[1] * m1 + light[2] * m2;
  // The absolute value lights both sides of a face alike. With ambient 0.3 and a product of -0.5,
  // the result is 0.3 + 0.7 * 0.5 = 0.65.
  return static_cast<float>(light[3] + (1.0 - light[3]) * std::fabs(d));
}
