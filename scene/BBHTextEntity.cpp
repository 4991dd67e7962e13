/*
 * Builds a sprite whose picture is a string. The constructor picks the font and position from the
 * settings, and setText then makes a shader for the string and sizes the sprite to match, so a
 * font must be set before the text.
 */
#include "scene/BBHTextEntity.h"

#include "platform/foundation/SettingsList.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"

namespace {
constexpr char kDefaultFontFace[] = "HelveticaNeue";
constexpr float kDefaultFontSize = 14;
}  // namespace

BBHTextEntity::BBHTextEntity(const id& gameController, const Ref<NSDictionary>& settings)
    : BBHSprite(gameController, settings) {
  const NSDictionary* given = settings.get();
  const auto face = given ? castRef<NSString>(given->objectForKey("fontFace")) : nullptr;
  const auto size = settingsNumber(given, "fontSize");
  // Face and size fall back separately: settings with just a fontSize of 20 give the default face
  // at 20.
  font_ = UIFont::fontWithNameSize(face ? face->utf8() : kDefaultFontFace, size ? size->floatValue() : kDefaultFontSize);
  const id position = given ? given->objectForKey("position") : nullptr;
  // Set again after the base constructor, whose own default position is not the origin.
  setPos(position ? vec3_from_array(position) : vec3_s{0, 0, 0});
}

Ref<BBHTextEntity> BBHTextEntity::create(id gameController, Ref<NSDictionary> settings) {
  return makeRef<BBHTextEntity>(gameController, settings);
}

void BBHTextEntity::setText(const Ref<NSString>& text) {
  if (!font_ || !text) return;
  setShader(BBHShader::shaderWithStringFont(text, font_));
  const CGSize size = UIStringDrawing::sizeWithFont(text->utf8(), *font_);
  setSize({float(size.width), float(size.height)});
}

BOPBOP_REGISTER(BBHTextEntity) {
  using T = BBHTextEntity;
  cls.classMethod<&T::create>("initWithGame:settings:");
  cls.property<&T::font, &T::setFont>("font", {.storage = PropertyStorage::Retain});
  cls.method<&T::setText>("setText:");
}
