#include "platform/foundation/NSUserDefaults.h"

#include <cstdlib>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

std::mutex sharedMutex;
Ref<NSUserDefaults> shared;

void synchronizeAtExit() {
  std::lock_guard lock(sharedMutex);
  if (shared) shared->synchronize();
}

}  // namespace

NSUserDefaults::NSUserDefaults(std::string path)
    : path_(std::move(path)), registered_(NSMutableDictionary::dictionary()) {
  auto stored = path_.empty() ? nullptr : PropertyListFile::dictionaryWithContentsOfFile(path_);
  values_ = NSMutableDictionary::dictionaryWithDictionary(stored);
}

Ref<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  std::lock_guard lock(sharedMutex);
  if (!shared) {
    static const bool registered = std::atexit(synchronizeAtExit) == 0;
    (void)registered;
    shared = makeRef<NSUserDefaults>(ApplicationHome::preferencesPath() + "/UserDefaults.plist");
  }
  return shared;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(sharedMutex);
  if (shared) shared->synchronize();
  shared = nullptr;
}

// ---- values ---------------------------------------------------------------------------------

id NSUserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (id value = values_->objectForKey(key)) return value;
  return registered_->objectForKey(key);
}

void NSUserDefaults::setObjectForKey(const id& value, std::string_view key) {
  if (!value) return removeObjectForKey(key);
  if (!NSPropertyListSerialization::propertyListIsValidForFormat(value, NSPropertyListBinaryFormat_v1_0)) {
    NSLog("Attempt to set a non-property-list object %@ as an NSUserDefaults value for key %@", value,
          std::string(key));
    return;
  }
  id frozen = value->copy();
  std::lock_guard lock(mutex_);
  values_->setObjectForKey(frozen ? frozen : value, key);
  dirty_ = true;
}

void NSUserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!values_->objectForKey(key)) return;
  values_->removeObjectForKey(key);
  dirty_ = true;
}

Ref<NSString> NSUserDefaults::stringForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = castRef<NSNumber>(value)) return number->stringValue();
  return castRef<NSString>(value);
}

Ref<NSArray> NSUserDefaults::arrayForKey(std::string_view key) const { return castRef<NSArray>(objectForKey(key)); }

Ref<NSDictionary> NSUserDefaults::dictionaryForKey(std::string_view key) const {
  return castRef<NSDictionary>(objectForKey(key));
}

Ref<NSData> NSUserDefaults::dataForKey(std::string_view key) const { return castRef<NSData>(objectForKey(key)); }

bool NSUserDefaults::boolForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = castRef<NSNumber>(value)) return number->boolValue();
  if (auto text = castRef<NSString>(value)) return text->boolValue();
  return false;
}

NSInteger NSUserDefaults::integerForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = castRef<NSNumber>(value)) return number->integerValue();
  if (auto text = castRef<NSString>(value)) return text->integerValue();
  return 0;
}

float NSUserDefaults::floatForKey(std::string_view key) const { return float(doubleForKey(key)); }

double NSUserDefaults::doubleForKey(std::string_view key) const {
  id value = objectForKey(key);
  if (auto number = castRef<NSNumber>(value)) return number->doubleValue();
  if (auto text = castRef<NSString>(value)) return text->doubleValue();
  return 0;
}

void NSUserDefaults::setBoolForKey(bool value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithBool(value), key);
}

void NSUserDefaults::setIntegerForKey(NSInteger value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithInteger(value), key);
}

void NSUserDefaults::setFloatForKey(float value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithFloat(value), key);
}

void NSUserDefaults::setDoubleForKey(double value, std::string_view key) {
  setObjectForKey(NSNumber::numberWithDouble(value), key);
}

void NSUserDefaults::registerDefaults(const Ref<NSDictionary>& defaults) {
  std::lock_guard lock(mutex_);
  registered_->addEntriesFromDictionary(defaults);
}

Ref<NSDictionary> NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  auto all = NSMutableDictionary::dictionaryWithDictionary(registered_);
  all->addEntriesFromDictionary(values_);
  return all;
}

// ---- the file -------------------------------------------------------------------------------

bool NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (!dirty_ || path_.empty()) return true;
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
      values_, NSPropertyListBinaryFormat_v1_0, 0, nullptr);
  if (!data || !FileData::writeDataToFile(data, path_, true)) return false;
  dirty_ = false;
  return true;
}

BOPBOP_REGISTER(NSUserDefaults) {}
