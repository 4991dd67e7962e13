/*
 * Compares and describes index paths, and registers the factory and both numbers with the runtime
 * under their selector names.
 */
#include "platform/ui/NSIndexPath.h"

#include <string>

#include "platform/runtime/ClassBuilder.h"

bool NSIndexPath::isEqual(const NSObject* other) const {
  // The cast gives null for a null `other` and for another class, so both compare unequal.
  const auto* path = dynamic_cast<const NSIndexPath*>(other);
  return path && path->section_ == section_ && path->row_ == row_;
}

std::string NSIndexPath::description() const {
  return "<NSIndexPath section " + std::to_string(section_) + " row " + std::to_string(row_) + ">";
}

BOPBOP_REGISTER(NSIndexPath) {
  cls.classMethod<&NSIndexPath::indexPathForRowInSection>("indexPathForRow:inSection:");
  cls.property<&NSIndexPath::section>("section");
  cls.property<&NSIndexPath::row>("row");
}
