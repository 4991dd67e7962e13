#pragma once
// Ties a pass to an attribute of the current renderer: the attribute, through a transform, gives
// the value; a value of exactly 0 switches the pass off, and the "AlphaProperty" binding also
// sets the current colour's alpha while the pass draws.

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

extern const char* const kBBHAlphaPropertyName;

class BBHPropertyBinding : public NSObject {
  BOPBOP_CLASS(BBHPropertyBinding, NSObject)

  static constexpr int32_t kNoOpTransform = 0;
  static constexpr int32_t kInverseTransform = 1;

  BBHPropertyBinding() = default;
  BBHPropertyBinding(Ref<NSString> property, Ref<NSString> input, int32_t transformFunction);
  // "property", "input" and "transformFunction" (absent 0).
  static Ref<BBHPropertyBinding> bindingWithSettings(const NSDictionary* settings);

  void evaluate();
  bool enabled() const;
  void bind() const;
  void unbind() const;

  const Ref<NSString>& property() const noexcept { return property_; }
  const Ref<NSString>& input() const noexcept { return input_; }
  int32_t transformFunction() const noexcept { return transformFunction_; }
  float value() const noexcept { return value_; }

 private:
  bool bindsAlpha() const;

  Ref<NSString> property_;
  Ref<NSString> input_;
  int32_t transformFunction_ = kNoOpTransform;
  float value_ = 0;
};
