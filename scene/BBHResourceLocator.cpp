/*
 * Answers resource lookups through one replaceable locator: shared() hands out the installed one,
 * or else a built-in fallback that reaches the theme centre by class name and selector.
 */
#include "scene/BBHResourceLocator.h"

#include "platform/runtime/CallSite.h"
#include "platform/runtime/Class.h"

namespace {

class ThemeCenterLocator : public BBHResourceLocator {
 public:
  Ref<NSString> pathForResource(const Ref<NSString>& name) override {
    static CallSite<id()> defaultCenter("defaultCenter");
    static CallSite<Ref<NSString>(Ref<NSString>)> lookup("pathForResource:");
    // Looked up on each call, so a theme centre registered later is still found.
    NSObject* centerClass = NSClassFromString("BBHThemeCenter");
    const id center = centerClass ? defaultCenter(centerClass) : nullptr;
    return center ? lookup(center.get(), name) : nullptr;
  }
};

BBHResourceLocator* installed = nullptr;

}  // namespace

BBHResourceLocator& BBHResourceLocator::shared() {
  static ThemeCenterLocator themeCenter;
  return installed ? *installed : themeCenter;
}

void BBHResourceLocator::setShared(BBHResourceLocator* locator) noexcept { installed = locator; }
