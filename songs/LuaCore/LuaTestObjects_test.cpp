/*
 * Registers the two test classes with the runtime, so that scripts find their members by name or
 * selector. One class is marked scriptable and the other is not, and the trust tests rely on that
 * difference.
 */
#include "songs/LuaCore/LuaTestObjects.h"

#include "platform/runtime/ClassBuilder.h"

int LuaTestVault::opened = 0;

BOPBOP_REGISTER(LuaTestView) {
  cls.scriptable();
  cls.property<&LuaTestView::alpha, &LuaTestView::setAlpha>("alpha");
  cls.property<&LuaTestView::title, &LuaTestView::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&LuaTestView::position, &LuaTestView::setPosition>("position");
  cls.property<&LuaTestView::superview, &LuaTestView::setSuperview>("superview");
  // Assign fits the weak reference behind this property; the trust tests expect a script's write
  // to it to be refused.
  cls.property<&LuaTestView::owner, &LuaTestView::setOwner>("owner", {.storage = PropertyStorage::Assign});
  cls.property<&LuaTestView::isHidden, &LuaTestView::setHidden>("hidden", {.getter = "isHidden"});
  cls.property<&LuaTestView::level>("level");
  cls.property<&LuaTestView::tag>("tag");
  cls.method<&LuaTestView::addAnimationForKey>("addAnimation:forKey:");
  cls.method<&LuaTestView::echo>("echo:");
  cls.method<&LuaTestView::truncated>("truncated:");
  cls.method<&LuaTestView::unsignedTruncated>("unsignedTruncated:");
  cls.method<&LuaTestView::narrowed>("narrowed:");
  cls.method<&LuaTestView::widened>("widened:");
  cls.method<&LuaTestView::bigNumber>("bigNumber");
  cls.method<&LuaTestView::bigUnsigned>("bigUnsigned");
  cls.method<&LuaTestView::pointerValue>("pointerValue");
  cls.method<&LuaTestView::both>("both:");
  // Nine colons for nine arguments, one past the eight inline argument pointers, so a call goes
  // through the frame's heap storage.
  cls.method<&LuaTestView::listOf>("listOf:and:and:and:and:and:and:and:and:");
  cls.method<&LuaTestView::scaledPosition>("scaledPosition:");
  cls.method<&LuaTestView::step>("step");
  cls.method<&LuaTestView::fail>("fail");
  cls.classMethod<&LuaTestView::viewWithTag>("viewWithTag:");
  cls.instanceVariable<&LuaTestView::name_>("name");
}

// Left without the scriptable mark: restricted scripts must be refused even when the program hands
// them the class.
BOPBOP_REGISTER(LuaTestVault) { cls.classMethod<&LuaTestVault::open>("open"); }
