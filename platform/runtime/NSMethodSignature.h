#pragma once
// The types of a method as the platform counts them: self and _cmd are arguments 0 and 1.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/NSObject.h"

struct Method;

class NSMethodSignature : public NSObject {
  BOPBOP_CLASS(NSMethodSignature, NSObject)

  explicit NSMethodSignature(const Method& method);
  // From the platform's form, "v@:f"; nil when the text is not one.
  static Ref<NSMethodSignature> signatureWithObjCTypes(std::string_view types);

  size_t numberOfArguments() const noexcept { return argumentTypes_.size(); }
  const std::string& getArgumentTypeAtIndex(size_t index) const;  // "" past the end
  const std::string& methodReturnType() const noexcept { return returnType_; }
  size_t methodReturnLength() const;
  size_t frameLength() const;  // bytes that the arguments take, each aligned

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override;

 private:
  NSMethodSignature(std::string returnType, std::vector<std::string> argumentTypes);

  std::string returnType_;
  std::vector<std::string> argumentTypes_;  // including "@" for self and ":" for _cmd
};
