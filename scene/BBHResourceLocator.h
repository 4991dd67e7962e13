#pragma once
// Where a shader's texture names are found: the selected theme's resources. Themes live above
// the scene, so their code may install a locator; without one the theme centre is asked by class
// name, and nothing is found while no theme centre is registered.

#include "platform/foundation/NSString.h"

class BBHResourceLocator {
 public:
  virtual ~BBHResourceLocator() = default;
  // Nil when the resource is not found.
  virtual Ref<NSString> pathForResource(const Ref<NSString>& name) = 0;

  // Not owned; nil restores the theme centre.
  static BBHResourceLocator& shared();
  static void setShared(BBHResourceLocator* locator) noexcept;
};
