/*
 * Finds the method for a typed send, logging and answering null when the selector is missing or
 * its types differ.
 */
#include "platform/runtime/CallSite.h"

#include "platform/runtime/RuntimeHooks.h"

namespace runtime_detail {

const Method* findTypedMethod(Class* cls, Selector selector, const std::string& returnType,
                              const std::vector<std::string>& argumentTypes) {
  const Method* method = cls->instanceMethod(selector);
  if (!method) {
    runtimeLog(cls->name() + " does not respond to " + selector.name());
    return nullptr;
  }
  // The match must be exact, since invoke passes untyped pointers. CallSite remembers a null too,
  // so a mismatch is logged once per site and class.
  if (method->returnType != returnType || method->argumentTypes != argumentTypes) {
    std::string wanted = returnType + "@:";
    for (const std::string& type : argumentTypes) wanted += type;
    runtimeLog(cls->name() + " " + selector.name() + " has the types " + method->typeEncoding() + ", not " + wanted);
    return nullptr;
  }
  return method;
}

}  // namespace runtime_detail
