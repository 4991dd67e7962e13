#pragma once
// Makes the animators that entity settings ask for ("vec3" and "float" animators), each from the
// entity's game controller and the animator's settings.

#include "platform/foundation/NSDictionary.h"
#include "platform/runtime/NSObject.h"

class BBHGameEntity;

Ref<BBHGameEntity> makeVec3Animator(const id& gameController, const Ref<NSDictionary>& settings);
Ref<BBHGameEntity> makeFloatAnimator(const id& gameController, const Ref<NSDictionary>& settings);
