/*
 * Makes archive references compare by their number, so separately made ones are equal; null or an
 * object of another class compares unequal.
 */
#include "platform/foundation/KeyedArchiveUID.h"

#include <string>

#include "platform/runtime/ClassBuilder.h"

bool KeyedArchiveUID::isEqual(const NSObject* other) const {
  auto* uid = dynamic_cast<const KeyedArchiveUID*>(other);
  return uid && uid->value_ == value_;
}

std::string KeyedArchiveUID::description() const { return "<CFKeyedArchiverUID>{value = " + std::to_string(value_) + "}"; }

BOPBOP_REGISTER(KeyedArchiveUID) {}
