/*
 * Makes one script call when triggered and then leaves the tree, even if there was no game, script
 * or function name to call. The game is looked up through the controller at that moment, not
 * stored beforehand.
 */
#include "gameplay/BBHLuaCallGameEntity.h"

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "platform/runtime/ClassBuilder.h"

void BBHLuaCallGameEntity::setFunctionName(const Ref<NSString>& name) {
  // A copy, so a mutable string changed later by the caller can't redirect the call.
  functionName_ = name ? castRef<NSString>(name->copy()) : nullptr;
}

void BBHLuaCallGameEntity::setParams(const Ref<NSDictionary>& params) {
  params_ = params ? castRef<NSDictionary>(params->copy()) : nullptr;
}

void BBHLuaCallGameEntity::trigger() {
  const auto* controller = dynamic_cast<BBHGameController*>(gameController().get());
  const Ref<BBHGame> game = controller ? controller->game() : nullptr;
  // The parameters may be null and are passed on as they are; only the name is required.
  if (game && game->luaContext() && functionName_) {
    game->luaContext()->callFunctionWithArg(functionName_->utf8(), params_);
  }
  // Through the parent's cull: the walk that fired this call goes on undisturbed.
  removeFromParent();
}

BOPBOP_REGISTER(BBHLuaCallGameEntity) {
  using E = BBHLuaCallGameEntity;
  cls.scriptable();
  cls.property<&E::functionName, &E::setFunctionName>("functionName", {.storage = PropertyStorage::Copy});
  cls.property<&E::params, &E::setParams>("params", {.storage = PropertyStorage::Copy});
}
