#pragma once
// The sprites a note shows (hold-tail particles, splash pulses, the shake-hit image), made and
// set up by class name through the runtime: the sprite classes join the game by registering
// these members, and until they do a note shows none of them.
//
//   class method "initWithGame:shader:position:"   (controller, BBHShader, vec3_s) → the sprite
//   "quad", "setShader:", "setEndOfLifeFadeoutTime:", "commitToSettings" (particles)

#include <string_view>

#include "scene/BBHGameEntity.h"
#include "scene/BBHQuad.h"
#include "scene/BBHShader.h"

inline constexpr char kTapAndHoldParticleClass[] = "BBHTapAndHoldParticle";
inline constexpr char kSpriteClass[] = "BBHSprite";

// Nil while the class is not registered.
Ref<BBHGameEntity> makeNoteSprite(std::string_view className, const id& gameController, const Ref<BBHShader>& shader,
                                  vec3_s position);
Ref<BBHQuad> quadOfSprite(BBHGameEntity* sprite);
void setShaderOfSprite(BBHGameEntity* sprite, const Ref<BBHShader>& shader);
void setEndOfLifeFadeoutTime(BBHGameEntity* sprite, float seconds);
// Copies the particle's rotation, scale, size, alpha and position into its quad.
void commitToSettings(BBHGameEntity* particle);
