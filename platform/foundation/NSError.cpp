/*
 * Builds error values and gives them text, equality and a hash. The constructor replaces a nil
 * domain or userInfo with an empty one, so the other methods use both without checks. The
 * description and failure reason are looked up in userInfo when asked for, and only the
 * description has a generated fallback.
 */
#include "platform/foundation/NSError.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

// These strings are the dictionary keys themselves, so changing one would stop existing userInfo
// entries from being found.
const char* const NSLocalizedDescriptionKey = "NSLocalizedDescription";
const char* const NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
const char* const NSUnderlyingErrorKey = "NSUnderlyingError";

NSError::NSError(Ref<NSString> domain, NSInteger code, Ref<NSDictionary> userInfo)
    : domain_(domain ? std::move(domain) : NSString::string()),
      code_(code),
      userInfo_(userInfo ? std::move(userInfo) : NSDictionary::dictionary()) {}

Ref<NSError> NSError::errorWithDomainCodeUserInfo(std::string_view domain, NSInteger code,
                                                  const Ref<NSDictionary>& userInfo) {
  return makeRef<NSError>(makeRef<NSString>(std::string(domain)), code, userInfo);
}

Ref<NSString> NSError::localizedDescription() const {
  if (auto text = castRef<NSString>(userInfo_->objectForKey(NSLocalizedDescriptionKey))) return text;
  // With domain "Files" and code 4 and no description entry, this reads "The operation couldn’t be
  // completed. (Files error 4.)".
  return NSString::stringWithFormat("The operation couldn\u2019t be completed. (%@ error %ld.)", domain_, code_);
}

Ref<NSString> NSError::localizedFailureReason() const {
  return castRef<NSString>(userInfo_->objectForKey(NSLocalizedFailureReasonErrorKey));
}

// The cheap code comparison comes first, and the dictionaries are compared only when code and
// domain agree.
bool NSError::isEqual(const NSObject* other) const {
  auto* error = dynamic_cast<const NSError*>(other);
  return error && error->code_ == code_ && error->domain_->isEqual(domain_.get()) &&
         error->userInfo_->isEqual(userInfo_.get());
}

// userInfo is left out, which keeps the rule that equal errors have equal hashes. Errors differing
// only in userInfo share a hash and are told apart by isEqual.
size_t NSError::hash() const { return domain_->hash() ^ size_t(code_); }

std::string NSError::description() const {
  return formatString("Error Domain=%@ Code=%ld \"%@\" UserInfo=%@", domain_, code_, localizedDescription(), userInfo_);
}

BOPBOP_REGISTER(NSError) {
  // Takes the domain as an object, unlike the C++ factory with its string_view, so it calls the
  // constructor directly.
  cls.classMethod("errorWithDomain:code:userInfo:",
                  [](Ref<NSString> domain, NSInteger code, Ref<NSDictionary> userInfo) {
                    return makeRef<NSError>(domain, code, userInfo);
                  });
  cls.property<&NSError::domain>("domain");
  cls.property<&NSError::code>("code");
  cls.property<&NSError::userInfo>("userInfo");
  cls.method<&NSError::localizedDescription>("localizedDescription");
}
