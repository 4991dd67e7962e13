/*
 * Draws the picture from back to front on one cairo context: an opaque gradient over the whole
 * square, then translucent beams, then the lanterns. Positions and radii are fractions of the side
 * length, so the layout scales with it. All randomness comes from one generator that starts from
 * the title's bytes and is drawn from in play order. Drawing calls are not checked one by one; the
 * status of the PNG write decides the result.
 */
#include "tools/songpack/ArtworkPainter.h"

// Sections: colours and chance, the sky and beams, lanterns, paint().

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// ---- colours and chance -----------------------------------------------------------------------

struct Colour {
  double red, green, blue;
};

// Warm paper colours, taken in turn by the lanterns.
constexpr Colour kLanternColours[] = {
    {1.00, 0.62, 0.25}, {0.98, 0.36, 0.33}, {1.00, 0.82, 0.40}, {0.93, 0.45, 0.62}, {1.00, 0.72, 0.30},
};

class Chance {
 public:
  explicit Chance(const std::string& seed) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, so a title
    // with accents hashes alike on every platform. An empty title keeps the starting state.
    for (char c : seed) state_ = (state_ ^ uint8_t(c)) * 16777619u;  // FNV-1a
  }
  // A number from 0 to 1.
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 4294967296.0;
  }

 private:
  uint32_t state_ = 2166136261u;
};

// ---- the sky and beams ------------------------------------------------------------------------

void paintSky(cairo_t* cairo, double size) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.05, 0.04, 0.16);
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.20, 0.08, 0.30);
  cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.45, 0.14, 0.28);
  cairo_set_source(cairo, sky);
  cairo_paint(cairo);
  cairo_pattern_destroy(sky);
}

// Three beams that meet above the picture, the way the lanes run into the distance.
void paintBeams(cairo_t* cairo, double size) {
  // At size 256 the beams meet at (128, -89.6) and their feet centre on 51.2, 128 and 204.8, each
  // about 36 pixels wide. They already have some width at the top edge, where they are still
  // transparent.
  double meetX = size * 0.5, meetY = -size * 0.35;
  for (int lane = 0; lane < 3; ++lane) {
    double foot = size * (0.2 + 0.3 * lane);
    double half = size * 0.07;
    cairo_move_to(cairo, meetX, meetY);
    cairo_line_to(cairo, foot - half, size);
    cairo_line_to(cairo, foot + half, size);
    cairo_close_path(cairo);
    cairo_pattern_t* glow = cairo_pattern_create_linear(0, 0, 0, size);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1.0, 0.9, 0.8, 0.0);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 1.0, 0.9, 0.8, 0.16);
    cairo_set_source(cairo, glow);
    cairo_fill(cairo);
    cairo_pattern_destroy(glow);
  }
}

// ---- lanterns ---------------------------------------------------------------------------------

void paintLantern(cairo_t* cairo, double x, double y, double radius, Colour colour) {
  cairo_pattern_t* halo = cairo_pattern_create_radial(x, y, 0, x, y, radius * 2.4);
  cairo_pattern_add_color_stop_rgba(halo, 0.0, colour.red, colour.green, colour.blue, 0.45);
  cairo_pattern_add_color_stop_rgba(halo, 1.0, colour.red, colour.green, colour.blue, 0.0);
  cairo_set_source(cairo, halo);
  cairo_arc(cairo, x, y, radius * 2.4, 0, 2 * M_PI);
  cairo_fill(cairo);
  cairo_pattern_destroy(halo);

  // The scale is undone once the path is built, because cairo fixes a pattern's coordinates by the
  // matrix in force when the source is set. The paper gradient thus stays circular, and its outer
  // radius of 1.2 just reaches the body's top and bottom.
  cairo_save(cairo);
  cairo_translate(cairo, x, y);
  cairo_scale(cairo, 1.0, 1.2);
  cairo_arc(cairo, 0, 0, radius, 0, 2 * M_PI);
  cairo_restore(cairo);
  cairo_pattern_t* paper =
      cairo_pattern_create_radial(x - radius * 0.3, y - radius * 0.3, radius * 0.1, x, y, radius * 1.2);
  cairo_pattern_add_color_stop_rgb(paper, 0.0, 1.0, 0.97, 0.85);
  cairo_pattern_add_color_stop_rgb(paper, 1.0, colour.red, colour.green, colour.blue);
  cairo_set_source(cairo, paper);
  cairo_fill(cairo);
  cairo_pattern_destroy(paper);

  // Ribs of the paper, and the caps at top and bottom.
  cairo_set_source_rgba(cairo, 0.35, 0.12, 0.10, 0.35);
  cairo_set_line_width(cairo, std::max(1.0, radius * 0.06));
  for (double width : {0.3, 0.7}) {
    // Restoring before the stroke keeps the pen unscaled, so a rib is equally thick all the way
    // round.
    cairo_save(cairo);
    cairo_translate(cairo, x, y);
    cairo_scale(cairo, width, 1.2);
    cairo_arc(cairo, 0, 0, radius, 0, 2 * M_PI);
    cairo_restore(cairo);
    cairo_stroke(cairo);
  }
  cairo_set_source_rgb(cairo, 0.22, 0.10, 0.12);
  for (double cap : {-1.2, 1.2}) {
    cairo_rectangle(cairo, x - radius * 0.35, y + cap * radius - radius * 0.08, radius * 0.7, radius * 0.16);
    cairo_fill(cairo);
  }
}

void paintLanterns(cairo_t* cairo, const SongScore& score, double size) {
  Chance chance(score.title);
  size_t count = score.plays.size();
  double longest = 0;
  for (const ScorePlay& play : score.plays)
    longest = std::max(longest, double(score.sections[play.section].bars.size()));
  for (size_t i = 0; i < count; ++i) {
    const ScoreSection& section = score.sections[score.plays[i].section];
    double across = (i + 0.5) / double(count);
    // Each lantern takes two numbers, first for x and then for y; another draw or a changed order
    // would move the lanterns of existing songs.
    double x = size * (0.1 + 0.8 * across) + (chance.next() - 0.5) * size * 0.08;
    // A gentle arc, higher in the middle, with each lantern bobbing a little.
    double y = size * (0.62 - 0.3 * std::sin(M_PI * across)) + (chance.next() - 0.5) * size * 0.12;
    // The section with the most bars gets 0.095 of the side and one with half as many 0.07: about
    // 24 and 18 pixels at size 256.
    double radius = size * (0.045 + 0.05 * section.bars.size() / longest);
    paintLantern(cairo, x, y, radius, kLanternColours[i % std::size(kLanternColours)]);
  }
}

}  // namespace

// ---- paint() ----------------------------------------------------------------------------------

bool ArtworkPainter::paint(const SongScore& score, int size, const std::string& path, std::string* error) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cairo = cairo_create(surface);
  paintSky(cairo, size);
  paintBeams(cairo, size);
  paintLanterns(cairo, score, size);
  cairo_destroy(cairo);
  // A surface that could not be created, say for a negative size, is an error object that ignores
  // drawing; the write then returns its status.
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS && error) *error = "cannot write " + path + ": " + cairo_status_to_string(status);
  return status == CAIRO_STATUS_SUCCESS;
}
