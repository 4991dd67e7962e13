#pragma once
// A sprite that shows a string, drawn additively in its font: the live rank display is one.

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "scene/BBHSprite.h"

class BBHTextEntity : public BBHSprite {
  BOPBOP_CLASS(BBHTextEntity, BBHSprite)

  // The sprite's keys, then the font "fontFace" (absent: "HelveticaNeue") at "fontSize" (absent:
  // 14) and the position "position" (absent: the origin).
  BBHTextEntity(const id& gameController, const Ref<NSDictionary>& settings);
  static Ref<BBHTextEntity> create(id gameController, Ref<NSDictionary> settings);

  // The string's own shader, and its size in the font; nothing without a font.
  void setText(const Ref<NSString>& text);

  const Ref<UIFont>& font() const noexcept { return font_; }
  void setFont(const Ref<UIFont>& font) noexcept { font_ = font; }

 private:
  Ref<UIFont> font_;
};
