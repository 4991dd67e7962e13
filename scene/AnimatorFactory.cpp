/*
 * Builds the concrete animators and returns them as BBHGameEntity, so callers need only the base
 * type and not the animators' headers.
 */
#include "scene/AnimatorFactory.h"

#include "scene/BBHFloatAnimator.h"
#include "scene/BBHVec3Animator.h"

Ref<BBHGameEntity> makeVec3Animator(const id& gameController, const Ref<NSDictionary>& settings) {
  return makeRef<BBHVec3Animator>(gameController, settings);
}

Ref<BBHGameEntity> makeFloatAnimator(const id& gameController, const Ref<NSDictionary>& settings) {
  return makeRef<BBHFloatAnimator>(gameController, settings);
}
