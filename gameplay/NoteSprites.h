#pragma once
// The sprites that notes and hits show (hold-tail particles, splashes, glows, flashes, the
// shake-hit image, the multiplier bonus), made and set up by class name through the runtime: the
// sprite classes join the game by registering these members, and until they do nothing of them
// is shown.
//
//   class method "initWithGame:shader:position:"   (controller, BBHShader, vec3_s) → the sprite
//   class method "initWithGame:shader:"            (controller, BBHShader) → the bonus
//   "quad", "setShader:", "setEndOfLifeFadeoutTime:", "commitToSettings" (particles),
//   "setFadeOutSpeed:" (bonus), "setColor:" (any entity; a sprite recolours its quad too)

#include <string_view>

#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

inline constexpr char kTapAndHoldParticleClass[] = "BBHTapAndHoldParticle";
inline constexpr char kSpriteClass[] = "BBHSprite";
inline constexpr char kBonusClass[] = "BBHBonus";

// The registered shader of that name, or nil.
Ref<BBHShader> namedShader(std::string_view name);

// Nil while the class is not registered.
Ref<BBHGameEntity> makeNoteSprite(std::string_view className, const id& gameController, const Ref<BBHShader>& shader,
                                  vec3_s position);
Ref<BBHGameEntity> makeBonus(const id& gameController, const Ref<BBHShader>& shader);
Ref<BBHQuad> quadOfSprite(BBHGameEntity* sprite);
void setShaderOfSprite(BBHGameEntity* sprite, const Ref<BBHShader>& shader);
void setEndOfLifeFadeoutTime(BBHGameEntity* sprite, float seconds);
void setFadeOutSpeedOfBonus(BBHGameEntity* bonus, float alphaPerSecond);
void setColorOfEntity(BBHGameEntity* entity, rgba_s color);
// Copies the particle's rotation, scale, size, alpha and position into its quad.
void commitToSettings(BBHGameEntity* particle);
