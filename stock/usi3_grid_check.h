// Whether a model can be filled as material: every point of its visible
// facets finite and within 1e12 of the origin, its box not flat, and every edge met by an even number of
// facets (edges matched by their ends snapped to the 0.001 grid). A model
// that fails is refused, since its scan conversion would leave holes or
// spikes of material where a ray passes through a gap.
#pragma once
#include <cstddef>

struct ELEMENT;

struct USI3_MODEL_CHECK {
  size_t facets;            // visible facets
  long bad_facet;           // first facet with a point that is not finite, -1 none
  size_t open_edges;        // edges met by an odd number of facets (at least)
  double min[3], max[3];    // box of the visible facets' points
  bool bad_far;             // bad_facet's point is finite but beyond kUsi3ModelFar
};

// No model reaches this far; beyond it the 0.001 grid's integers would not hold.
constexpr double kUsi3ModelFar = 1e12;

enum { USI3_MODEL_OK = 0, USI3_MODEL_NOT_FINITE = 1, USI3_MODEL_OPEN = 2, USI3_MODEL_EMPTY = 3,
       USI3_MODEL_TOO_FAR = 4 };

// 1 when the facet of the element is drawn (its entity shown, or none).
int usi3_facet_visible(const ELEMENT* e, int facet);
// Called for each facet the check takes (visible, of 3 or 4 finite points),
// in order, with its points snapped to the 0.001 grid as usi_snap_point
// places them; a check that fails may have called it for some facets.
typedef void (*USI3_FACET_VISIT)(void* data, int count, const double (*snapped)[3]);

// One of USI3_MODEL_*: no facet or a flat box is EMPTY. With a visit, each
// facet taken goes through it as well (the same pass over the model).
int usi3_model_check(const ELEMENT* e, USI3_MODEL_CHECK* out, USI3_FACET_VISIT visit = nullptr,
                     void* data = nullptr);
// The same with the refusal's message on the status line (none when OK).
int usi3_model_check_report(const ELEMENT* e, USI3_MODEL_CHECK* out,
                            USI3_FACET_VISIT visit = nullptr, void* data = nullptr);
