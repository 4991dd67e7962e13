/*
 * Turns a named number from the current renderer's attributes into a value, optionally inverted,
 * and applies it as the alpha of the GL colour. evaluate stores the result that enabled and bind
 * read later, so it has to run first in each round; unbind then restores the colour.
 */
#include "scene/BBHPropertyBinding.h"

#include <GLES/gl.h>

#include <iterator>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHRenderer.h"

const char* const kBBHAlphaPropertyName = "AlphaProperty";

namespace {

float transform_func_no_op(float x) { return x; }
float transform_func_invert(float x) { return 1 - x; }

using TransformFunction = float (*)(float);
// A binding's transformFunction is an index into this table, so reordering the entries changes the
// meaning of existing settings.
constexpr TransformFunction transform_functions[] = {transform_func_no_op, transform_func_invert};

// The sign is checked before the cast, since a negative index would turn into a huge size_t.
bool inTable(int32_t index) { return index >= 0 && size_t(index) < std::size(transform_functions); }

// Yields null for a value that is not a string.
Ref<NSString> copied(const id& value) {
  const auto string = castRef<NSString>(value);
  return string ? NSString::stringWithUTF8String(string->utf8()) : nullptr;
}

}  // namespace

BBHPropertyBinding::BBHPropertyBinding(Ref<NSString> property, Ref<NSString> input, int32_t transformFunction)
    : property_(copied(property)), input_(copied(input)), transformFunction_(transformFunction) {}

Ref<BBHPropertyBinding> BBHPropertyBinding::bindingWithSettings(const NSDictionary* settings) {
  if (!settings) return makeRef<BBHPropertyBinding>();
  const auto transform = castRef<NSNumber>(settings->objectForKey("transformFunction"));
  return makeRef<BBHPropertyBinding>(castRef<NSString>(settings->objectForKey("property")),
                                     castRef<NSString>(settings->objectForKey("input")),
                                     transform ? int32_t(transform->intValue()) : kNoOpTransform);
}

void BBHPropertyBinding::evaluate() {
  const BBHRenderer* renderer = BBHRenderer::currentRenderer();
  // With no renderer, no input name or a value that is not a number, x falls back to 0, which
  // inversion turns into 1. An attribute of 0.25 inverts to 0.75.
  const auto attribute = renderer && input_ ? castRef<NSNumber>(renderer->attributeForKey(input_)) : nullptr;
  const float x = attribute ? attribute->floatValue() : 0.0f;
  // An index outside the table leaves the attribute as it is.
  value_ = inTable(transformFunction_) ? transform_functions[transformFunction_](x) : x;
}

// A result of exactly 0 disables the binding, but only when its index is in the table; with any
// other index it stays enabled.
bool BBHPropertyBinding::enabled() const { return !(inTable(transformFunction_) && value_ == 0.0f); }

bool BBHPropertyBinding::bindsAlpha() const { return property_ && property_->utf8() == kBBHAlphaPropertyName; }

void BBHPropertyBinding::bind() const {
  if (bindsAlpha()) glColor4f(1, 1, 1, value_);
}

void BBHPropertyBinding::unbind() const {
  // The current colour is GL state that outlasts the draw, so opaque white is put back for
  // whatever follows.
  if (bindsAlpha()) glColor4f(1, 1, 1, 1);
}

BOPBOP_REGISTER(BBHPropertyBinding) {
  using T = BBHPropertyBinding;
  cls.property<&T::property>("property", {.storage = PropertyStorage::Copy});
  cls.property<&T::input>("input", {.storage = PropertyStorage::Copy});
  cls.property<&T::transformFunction>("transformFunction");
  cls.property<&T::value>("value");
}
