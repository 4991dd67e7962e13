#include "gameplay/BBHGameView.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHGameView) {
  cls.property<&BBHGameView::delegate, &BBHGameView::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.method<&BBHGameView::loadResources>("loadResources");
  cls.method<&BBHGameView::unloadResources>("unloadResources");
  cls.method<&BBHGameView::framesPerSecond>("framesPerSecond");
}
