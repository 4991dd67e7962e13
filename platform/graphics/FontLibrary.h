#pragma once
// The shared text machinery: a Pango font map over a fontconfig configuration of our own
// (fonts.conf beside this file, built into the library) and one measuring context with pinned
// options: no hinting, grey antialiasing, no subpixel order, unrounded glyph positions, 72 dpi so
// that a point is a pixel, English. Every measurement and every drawing goes through it, so
// sizes are the same on every machine. Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>

struct _FcConfig;
struct _PangoContext;
struct _PangoFontDescription;
struct _PangoFontMap;

class FontLibrary {
 public:
  static FontLibrary& shared();

  _PangoContext* context() const { return context_; }
  // A family our configuration serves: one of its fonts, or a name it maps onto them.
  bool servesFamily(std::string_view family) const;
  // The font file that draws Latin text for the description.
  std::string fontFile(const _PangoFontDescription* description) const;

 private:
  FontLibrary();
  bool looksUpFamily(const std::string& family) const;

  _FcConfig* config_;
  _PangoFontMap* fontMap_;
  _PangoContext* context_;
  mutable std::unordered_map<std::string, bool> servedFamilies_;  // answers of looksUpFamily
};
