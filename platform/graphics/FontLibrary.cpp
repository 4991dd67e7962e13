/*
 * Sets up one fontconfig configuration, Pango font map and context for the whole process, and
 * answers questions about fonts from them. The constructor builds them in that order, since each
 * rests on the one before. servesFamily remembers what looksUpFamily finds, so a family name costs
 * one fontconfig search. fontFile loads a font through the same map and context and reports the
 * file behind it.
 */
#include "platform/graphics/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>
#include <cstdlib>

extern const char kFontsConf[];  // fonts.conf, generated into the build

FontLibrary& FontLibrary::shared() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() {
  config_ = FcConfigCreate();
  // The configuration is parsed first, because building the font set scans the directories it
  // names. Without fonts nothing could be measured, so failure ends the process.
  if (!FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue) ||
      !FcConfigBuildFonts(config_)) {
    std::fprintf(stderr, "FontLibrary: the built-in font configuration does not load\n");
    std::abort();
  }
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
  // Pango's Cairo font maps start at 96 dpi, where a 12 point font would be 16 pixels high; at 72
  // it is 12.
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), 72);
  context_ = pango_font_map_create_context(fontMap_);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, options);
  // The context keeps its own copy of the options, so they can be freed here.
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  pango_context_set_language(context_, pango_language_from_string("en-us"));
  pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
}

bool FontLibrary::servesFamily(std::string_view family) const {
  std::string name(family);
  auto known = servedFamilies_.find(name);
  if (known != servedFamilies_.end()) return known->second;
  // Negative answers are stored as well, so an unknown family is not searched for again.
  bool served = !name.empty() && looksUpFamily(name);
  servedFamilies_.emplace(std::move(name), served);
  return served;
}

bool FontLibrary::looksUpFamily(const std::string& name) const {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  // An alias of ours puts the family it maps onto in front of the requested one.
  FcChar8* first = nullptr;
  bool served = FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch &&
                FcStrCmpIgnoreCase(first, reinterpret_cast<const FcChar8*>(name.c_str())) != 0;
  FcPatternDestroy(pattern);
  if (served) return true;
  // The family still being first does not mean it is missing: a font of our own has no need of an
  // alias. The font list decides.
  pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.c_str(), nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config_, pattern, objects);
  served = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return served;
}

std::string FontLibrary::fontFile(const PangoFontDescription* description) const {
  PangoFont* font = pango_font_map_load_font(fontMap_, context_, description);
  if (!font) return {};
  std::string file;
  FcChar8* path = nullptr;
  if (PANGO_IS_FC_FONT(font) &&
      FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<const char*>(path);
  g_object_unref(font);
  return file;
}
