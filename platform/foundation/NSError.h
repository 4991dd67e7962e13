#pragma once
// A failure as a value: a domain, a code and a dictionary of details.

#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSDictionary;
class NSString;

extern const char* const NSLocalizedDescriptionKey;         // "NSLocalizedDescription"
extern const char* const NSLocalizedFailureReasonErrorKey;  // "NSLocalizedFailureReason"
extern const char* const NSUnderlyingErrorKey;              // "NSUnderlyingError"

class NSError : public NSObject {
  BOPBOP_CLASS(NSError, NSObject)

  NSError(Ref<NSString> domain, NSInteger code, Ref<NSDictionary> userInfo);
  static Ref<NSError> errorWithDomainCodeUserInfo(std::string_view domain, NSInteger code,
                                                  const Ref<NSDictionary>& userInfo);

  const Ref<NSString>& domain() const noexcept { return domain_; }
  NSInteger code() const noexcept { return code_; }
  const Ref<NSDictionary>& userInfo() const noexcept { return userInfo_; }  // never nil
  // The NSLocalizedDescription entry, else "The operation couldn’t be completed. (<domain> error <code>.)"
  Ref<NSString> localizedDescription() const;
  Ref<NSString> localizedFailureReason() const;  // nil when absent

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override;
  id copy() const override { return id(const_cast<NSError*>(this)); }

 private:
  Ref<NSString> domain_;
  NSInteger code_;
  Ref<NSDictionary> userInfo_;
};
