/*
 * Builds the setter names and attribute strings used when properties are registered, and aborts
 * when a selector does not fit its member.
 */
#include "platform/runtime/ClassBuilder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace runtime_detail {

void badSelector(const char* selector, size_t arguments) {
  std::fprintf(stderr, "Selector %s does not match a member of %zu arguments\n", selector, arguments);
  std::abort();
}

std::string setterName(const std::string& property) {
  std::string setter = "set" + property + ":";
  // Index 3 is the first letter after "set": "alpha" gives "setalpha:", then "setAlpha:". The cast
  // is needed because toupper is undefined for negative char values.
  setter[3] = char(std::toupper(static_cast<unsigned char>(setter[3])));
  return setter;
}

// With default attributes, type "f" gives "Tf,N" when writable and "Tf,R,N" when read-only.
// ClassBuilder passes a setter only when it is a custom one, so a derived name is not listed.
std::string propertyAttributeString(const std::string& type, bool readOnly, bool isObject,
                                    const PropertyAttributes& attributes, const std::string& setter) {
  std::string text = "T" + type;
  if (readOnly) text += ",R";
  switch (attributes.storage) {
    case PropertyStorage::Copy: text += ",C"; break;
    case PropertyStorage::Retain: text += ",&"; break;
    case PropertyStorage::Weak: text += ",W"; break;
    case PropertyStorage::Assign: break;
    case PropertyStorage::Default:
      if (isObject && !readOnly) text += ",&";
      break;
  }
  if (!attributes.atomic) text += ",N";
  if (attributes.getter) text += std::string(",G") + attributes.getter;
  if (!setter.empty()) text += ",S" + setter;
  if (attributes.ivar) text += std::string(",V") + attributes.ivar;
  return text;
}

}  // namespace runtime_detail
