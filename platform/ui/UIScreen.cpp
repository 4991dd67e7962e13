#include "platform/ui/UIScreen.h"

#include "platform/runtime/ClassBuilder.h"

Ref<UIScreen> UIScreen::mainScreen() {
  static const Ref<UIScreen> screen = makeRef<UIScreen>();
  return screen;
}

BOPBOP_REGISTER(UIScreen) { cls.classMethod<&UIScreen::mainScreen>("mainScreen"); }
