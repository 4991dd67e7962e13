/*
 * Lets gameplay make and adjust sprites without including their classes: makers look the class up
 * by name and send it a class-method selector, while the other functions send a selector to an
 * existing sprite. Each signature is spelled out in a static CallSite and must match what the
 * sprite class registers.
 */
#include "gameplay/NoteSprites.h"

#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"

Ref<BBHShader> namedShader(std::string_view name) { return BBHShader::shaderNamed(NSString::stringWithUTF8String(name)); }

Ref<BBHGameEntity> makeNoteSprite(std::string_view className, const id& gameController, const Ref<BBHShader>& shader,
                                  vec3_s position) {
  static CallSite<id(id, Ref<BBHShader>, vec3_s)> make("initWithGame:shader:position:");
  // Looked up on each call and not cached, so a missing class gives nil only for as long as it is
  // missing.
  Class* cls = NSClassFromString(className);
  // The class itself is the receiver, since the maker is a class method. An answer that is not an
  // entity casts to nil.
  return cls ? castRef<BBHGameEntity>(make(cls, gameController, shader, position)) : nullptr;
}

Ref<BBHGameEntity> makeBonus(const id& gameController, const Ref<BBHShader>& shader) {
  static CallSite<id(id, Ref<BBHShader>)> make("initWithGame:shader:");
  Class* cls = NSClassFromString(kBonusClass);
  return cls ? castRef<BBHGameEntity>(make(cls, gameController, shader)) : nullptr;
}

Ref<BBHQuad> quadOfSprite(BBHGameEntity* sprite) {
  static CallSite<id()> quad("quad");
  // The selector answers a plain object, so the cast also turns anything other than a BBHQuad into
  // nil.
  return castRef<BBHQuad>(quad(sprite));
}

void setShaderOfSprite(BBHGameEntity* sprite, const Ref<BBHShader>& shader) {
  static CallSite<void(Ref<BBHShader>)> setShader("setShader:");
  setShader(sprite, shader);
}

void setEndOfLifeFadeoutTime(BBHGameEntity* sprite, float seconds) {
  static CallSite<void(float)> setFade("setEndOfLifeFadeoutTime:");
  setFade(sprite, seconds);
}

void setFadeOutSpeedOfBonus(BBHGameEntity* bonus, float alphaPerSecond) {
  static CallSite<void(float)> setSpeed("setFadeOutSpeed:");
  setSpeed(bonus, alphaPerSecond);
}

void setColorOfEntity(BBHGameEntity* entity, rgba_s color) {
  static CallSite<void(rgba_s)> setColor("setColor:");
  setColor(entity, color);
}

void commitToSettings(BBHGameEntity* particle) {
  static CallSite<void()> commit("commitToSettings");
  commit(particle);
}
