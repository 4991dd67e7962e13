#include "gameplay/NoteSprites.h"

#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"

Ref<BBHGameEntity> makeNoteSprite(std::string_view className, const id& gameController, const Ref<BBHShader>& shader,
                                  vec3_s position) {
  static CallSite<id(id, Ref<BBHShader>, vec3_s)> make("initWithGame:shader:position:");
  Class* cls = NSClassFromString(className);
  return cls ? castRef<BBHGameEntity>(make(cls, gameController, shader, position)) : nullptr;
}

Ref<BBHQuad> quadOfSprite(BBHGameEntity* sprite) {
  static CallSite<id()> quad("quad");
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

void commitToSettings(BBHGameEntity* particle) {
  static CallSite<void()> commit("commitToSettings");
  commit(particle);
}
