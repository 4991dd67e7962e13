#pragma once
// Settings kept between runs: a property-list dictionary in the application home's Preferences
// folder ("UserDefaults.plist"), with registered defaults below the stored values. Changes are
// written by synchronize (atomically) and, when still pending, at normal exit.
// Values must be property lists; anything else is logged and not stored.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSData;
class NSDictionary;
class NSString;

class NSUserDefaults : public NSObject {
  BOPBOP_CLASS(NSUserDefaults, NSObject)

  // Defaults kept in memory only.
  NSUserDefaults() : NSUserDefaults(std::string()) {}
  // Defaults kept in the file at that path (read now, when it exists).
  explicit NSUserDefaults(std::string path);

  static Ref<NSUserDefaults> standardUserDefaults();
  // Writes pending changes and drops the shared defaults; the next use reads the file again,
  // from wherever the application home is then.
  static void resetStandardUserDefaults();

  // The stored value, else the registered default, else nil.
  id objectForKey(std::string_view key) const;
  // Nil removes the value.
  void setObjectForKey(const id& value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // Typed reads: numbers and number-like strings convert; anything else answers NO, 0 or nil.
  Ref<NSString> stringForKey(std::string_view key) const;  // a number answers its text
  Ref<NSArray> arrayForKey(std::string_view key) const;
  Ref<NSDictionary> dictionaryForKey(std::string_view key) const;
  Ref<NSData> dataForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  NSInteger integerForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  void setBoolForKey(bool value, std::string_view key);
  void setIntegerForKey(NSInteger value, std::string_view key);
  void setFloatForKey(float value, std::string_view key);
  void setDoubleForKey(double value, std::string_view key);

  // Values answered for keys that hold nothing; never written to the file.
  void registerDefaults(const Ref<NSDictionary>& defaults);
  Ref<NSDictionary> dictionaryRepresentation() const;

  // Writes pending changes; false when the file cannot be written.
  bool synchronize();

 private:
  std::string path_;
  mutable std::mutex mutex_;
  Ref<NSMutableDictionary> values_;
  Ref<NSMutableDictionary> registered_;
  bool dirty_ = false;
};
