/*
 * Turns a class name and a selector into an entity in stages: find the class, check the class
 * method's signature, invoke it, then cast the result. A failure at any stage is logged and gives
 * nil, so the caller only has to test the result.
 */
#include "gameplay/EntityByClassName.h"

#include "platform/foundation/NSLog.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHThemingFailException.h"

Ref<BBHGameEntity> makeEntityOfClassNamed(std::string_view className, std::string_view makerSelector,
                                          std::string_view operation, const id& gameController,
                                          const Ref<NSDictionary>& settings) {
  Class* cls = NSClassFromString(className);
  if (!cls) {
    NSLog("%@ is not available in this game yet; %@ made nothing", className, operation);
    return nullptr;
  }
  const Method* maker = cls->classMethod(Selector(makerSelector));
  // The types must match exactly, because invoke receives untyped slots and the call relies on
  // both being objects.
  if (!maker || maker->returnType != "@" || maker->argumentTypes != std::vector<std::string>{"@", "@"}) {
    NSLog("%@ does not answer %@; %@ made nothing", className, makerSelector, operation);
    return nullptr;
  }
  NSObject* arguments[] = {gameController.get(), settings.get()};
  // Each slot holds the address of an argument, so the array above must stay alive during the
  // call.
  void* slots[] = {&arguments[0], &arguments[1]};
  id made;
  try {
    maker->invoke(cls, slots, &made);
  } catch (const BBHThemingFailException& failure) {
    // The theme's settings cannot be used: the game goes on without this entity.
    NSLog("%s: %s; %@ made nothing", BBHThemingFailException::name(), failure.reason(), operation);
    return nullptr;
  }
  Ref<BBHGameEntity> entity = castRef<BBHGameEntity>(made);
  // A maker that itself answers nil is passed on without a log line.
  if (!entity && made) NSLog("%@ made a %@, not an entity; %@ made nothing", makerSelector, made->className(), operation);
  return entity;
}
