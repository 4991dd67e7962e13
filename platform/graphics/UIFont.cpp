/*
 * Turns a face name and a size into a Pango font description, then reads the font's metrics once
 * so that the getters need no further Pango calls. The system fonts and fontWithSize go through
 * the same named lookup, so its checks hold for them too. The lookup splits the name, asks
 * FontLibrary whether the family is served, and hands a fresh description to the new object. That
 * object owns the description and frees it in its destructor.
 */
#include "platform/graphics/UIFont.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <functional>

#include "platform/graphics/FontLibrary.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

struct FaceStyle {
  std::string_view suffix;
  PangoWeight weight;
  PangoStyle style;
};

constexpr FaceStyle kFaceStyles[] = {
    {"Regular", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},  {"Bold", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
    {"Italic", PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC},   {"BoldItalic", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC},
    {"Oblique", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE}, {"BoldOblique", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE},
    {"Light", PANGO_WEIGHT_LIGHT, PANGO_STYLE_NORMAL},     {"Medium", PANGO_WEIGHT_MEDIUM, PANGO_STYLE_NORMAL},
};

constexpr std::string_view kSystemFontName = "Helvetica";
constexpr std::string_view kBoldSystemFontName = "Helvetica-Bold";

}  // namespace

Ref<UIFont> UIFont::fontWithNameSize(std::string_view fontName, CGFloat pointSize) {
  // The negated comparison also turns away NaN, which a plain "pointSize <= 0" would let through.
  if (!(pointSize > 0) || !std::isfinite(pointSize)) return nullptr;
  std::string_view family = fontName;
  FaceStyle face = kFaceStyles[0];
  // "Arial-BoldItalic" splits into "Arial" and the bold italic face. A name whose last part is no
  // known style stays whole as the family, in the regular face.
  if (size_t dash = fontName.rfind('-'); dash != std::string_view::npos) {
    for (const FaceStyle& style : kFaceStyles)
      if (fontName.substr(dash + 1) == style.suffix) {
        family = fontName.substr(0, dash);
        face = style;
      }
  }
  if (!FontLibrary::shared().servesFamily(family)) return nullptr;
  PangoFontDescription* description = pango_font_description_new();
  // A string_view into the middle of a name has no terminating null, and Pango wants a C string.
  std::string familyName(family);
  pango_font_description_set_family(description, familyName.c_str());
  pango_font_description_set_weight(description, face.weight);
  pango_font_description_set_style(description, face.style);
  // An absolute size is not scaled by the resolution of the context: 14 becomes 14 * 1024 Pango
  // units.
  pango_font_description_set_absolute_size(description, double(pointSize) * PANGO_SCALE);
  return Ref<UIFont>(new UIFont(std::string(fontName), familyName, pointSize, description));
}

Ref<UIFont> UIFont::systemFontOfSize(CGFloat pointSize) { return fontWithNameSize(kSystemFontName, pointSize); }
Ref<UIFont> UIFont::boldSystemFontOfSize(CGFloat pointSize) { return fontWithNameSize(kBoldSystemFontName, pointSize); }

UIFont::UIFont(std::string fontName, std::string familyName, CGFloat pointSize, PangoFontDescription* description)
    : fontName_(std::move(fontName)), familyName_(std::move(familyName)), pointSize_(pointSize), description_(description) {
  PangoFontMetrics* metrics = pango_context_get_metrics(FontLibrary::shared().context(), description_, nullptr);
  ascender_ = CGFloat(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  // Pango gives the descent as a positive distance, so the sign is turned here.
  descender_ = -CGFloat(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  lineHeight_ = CGFloat(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
  // A height of zero means that Pango has none to offer. Ascender 9 and descender -2 then give 11.
  if (lineHeight_ <= 0) lineHeight_ = ascender_ - descender_;
  pango_font_metrics_unref(metrics);
}

UIFont::~UIFont() { pango_font_description_free(description_); }

Ref<UIFont> UIFont::fontWithSize(CGFloat pointSize) const { return fontWithNameSize(fontName_, pointSize); }

// The name counts as it was spelled: "Helvetica" and "Helvetica-Regular" resolve to the same face
// but are not equal. A null or an object of another class fails the cast and gives false.
bool UIFont::isEqual(const NSObject* other) const {
  auto font = dynamic_cast<const UIFont*>(other);
  return font && font->fontName_ == fontName_ && font->pointSize_ == pointSize_;
}

// Built from the two fields that isEqual compares, so equal fonts have equal hashes.
size_t UIFont::hash() const { return std::hash<std::string>()(fontName_) ^ std::hash<CGFloat>()(pointSize_); }

// Known by name, so that interface files and key-value coding can set fonts and images.
BOPBOP_REGISTER(UIFont) {}
