/*
 * Makes the one main screen at first use and works out the application's frame afresh at each
 * call: a 20-point status bar gives (0, 20, 320, 460).
 */
#include "platform/ui/UIScreen.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIApplication.h"

Ref<UIScreen> UIScreen::mainScreen() {
  static const Ref<UIScreen> screen = makeRef<UIScreen>();
  return screen;
}

CGRect UIScreen::applicationFrame() const {
  const CGRect statusBar = UIApplication::sharedApplication()->statusBarFrame();
  return CGRectMake(0, statusBar.height(), 320, 480 - statusBar.height());
}

BOPBOP_REGISTER(UIScreen) { cls.classMethod<&UIScreen::mainScreen>("mainScreen"); }
