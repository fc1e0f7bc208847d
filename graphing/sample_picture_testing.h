// Test helper: a picture that uses every kind of piece the plots draw
// (frame, annotated axes, titles with escapes, lines, markers, dashed and
// broken lines, text that needs escaping in a file), for the device tests.
#ifndef DOREK_GRAPHING_SAMPLE_PICTURE_TESTING_H_
#define DOREK_GRAPHING_SAMPLE_PICTURE_TESTING_H_

#include "graphing/draw_kit.h"

namespace dorek::testing {

// Draws with character size h; the title block only when title is set.
inline void draw_sample_picture(DrawKit& k, float h, bool title) {
  kit::GDEFINERGB(k, 31, 0, 0, 0.6f);
  kit::GDEFINERGB(k, 32, 0, 0.5f, 0);
  kit::lincol(k, 1);
  kit::linwid(k, 0.2f);
  kit::chasiz(k, h, h);
  kit::axipos(k, 1, 9 * h, 5 * h, 192 - 12 * h, 1);
  kit::axisca(k, 1, 5, 1960, 2010, 1);
  kit::axisca(k, 1, 8, 0, 1.6f, 2);
  kit::grid(k, 2, 1, 1);
  kit::axnstr(k, "Year", 2 * h, -1, 0);
  const float years[] = {1961, 1970, 1980, 1990, 2000, 2009};
  const float relb[] = {1.5f, 1.2f, 0.9f, 0.7f, 0.8f, 1.1f};
  const float relf[] = {0.2f, 0.6f, 1.3f, 1.4f, 1.0f, 0.7f};
  kit::lincol(k, 31);
  kit::linwid(k, 0.4f);
  kit::grapol(k, years, relb, 6);
  kit::linwid(k, 0.2f);
  kit::grasym(k, years, relb, 6, 76089, 0);
  kit::axnstr(k, "*F076YYY*FR B/B*IMSY*.", h, -2, -1);
  kit::lincol(k, 32);
  kit::broken(k, 9);
  kit::grapol(k, years, relf, 6);
  kit::broken(k, 0);
  kit::grasym(k, years, relf, 6, 74077, 0);
  kit::axnstr(k, "*F074MMM*FR F/F*IMSY*.", h, -2, 1);
  kit::lincol(k, 1);
  kit::dashed(k, 1, 1.6f, 0.6f, 0.6f);
  kit::reflin(k, "", 1.0f, 3, 0, 2);
  kit::dashed(k, 0, 1.6f, 1.6f, 1.6f);
  if (title) {
    kit::chajus(k, 0);
    kit::chabeg(k, 96 + 3 * h, 144 - 2 * h);
    kit::chastr(k, "Albacore (South) \\ run");
  }
}

}  // namespace dorek::testing

#endif  // DOREK_GRAPHING_SAMPLE_PICTURE_TESTING_H_
