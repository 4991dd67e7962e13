#pragma once
// A font: a face name ("HelveticaNeue", "HelveticaNeue-Bold") at a size in points.
//
// The name is a family, optionally followed by "-" and a style (Bold, Italic, BoldItalic,
// Oblique, BoldOblique, Light, Medium, Regular). Families are served by FontLibrary's
// configuration; the system fonts are Helvetica and Helvetica-Bold.

#include <string>
#include <string_view>

#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

struct _PangoFontDescription;

class UIFont : public NSObject {
  BOPBOP_CLASS(UIFont, NSObject)

  // Nil for a family that the configuration does not serve, or a size that is not positive.
  static Ref<UIFont> fontWithNameSize(std::string_view fontName, CGFloat pointSize);
  static Ref<UIFont> systemFontOfSize(CGFloat pointSize);
  static Ref<UIFont> boldSystemFontOfSize(CGFloat pointSize);
  ~UIFont() override;

  Ref<UIFont> fontWithSize(CGFloat pointSize) const;
  const std::string& fontName() const { return fontName_; }
  const std::string& familyName() const { return familyName_; }
  CGFloat pointSize() const { return pointSize_; }
  CGFloat ascender() const { return ascender_; }
  CGFloat descender() const { return descender_; }  // negative: below the baseline
  CGFloat lineHeight() const { return lineHeight_; }

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;

  const _PangoFontDescription* pangoDescription() const { return description_; }

 private:
  UIFont(std::string fontName, std::string familyName, CGFloat pointSize, _PangoFontDescription* description);

  std::string fontName_;
  std::string familyName_;
  CGFloat pointSize_;
  _PangoFontDescription* description_;
  CGFloat ascender_ = 0;
  CGFloat descender_ = 0;
  CGFloat lineHeight_ = 0;
};
