#include "scene/AnimatorFactory.h"

#include "platform/foundation/NSLog.h"
#include "scene/BBHGameEntity.h"

// The animator classes are not part of the scene graph yet: a request is logged and skipped, and
// the entity goes on without it.
namespace {
Ref<BBHGameEntity> skipped(const char* type, const Ref<NSDictionary>& settings) {
  NSLog("Animator skipped (no %s animators): %@", type, settings);
  return nullptr;
}
}  // namespace

Ref<BBHGameEntity> makeVec3Animator(const id&, const Ref<NSDictionary>& settings) {
  return skipped("vec3", settings);
}

Ref<BBHGameEntity> makeFloatAnimator(const id&, const Ref<NSDictionary>& settings) {
  return skipped("float", settings);
}
