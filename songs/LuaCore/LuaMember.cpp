/*
 * Resolves a member name against a class by reading the declared property's attributes, then
 * looking for an instance variable and for the method a call would reach. The parts are
 * independent, so one name may fill several of them.
 */
#include "songs/LuaCore/LuaMember.h"

#include <algorithm>

namespace {

// The selector a call of `name` reaches on the class.
Selector callSelector(const Class* cls, std::string_view name) {
  // "addAnimation_forKey_" becomes "addAnimation:forKey:" and is found as it stands; "echo" is
  // not, so "echo:" is answered, whether or not the class has that method.
  std::string mangled(name);
  std::replace(mangled.begin(), mangled.end(), '_', ':');
  Selector selector(mangled);
  if (cls->instanceMethod(selector)) return selector;
  return Selector(mangled + ":");
}

}  // namespace

LuaMember LuaMember::resolve(const Class* cls, std::string_view name, bool reachable) {
  LuaMember member;
  member.reachable = reachable;
  // Out of reach, everything else stays null, so no layout or method leaks into the answer.
  if (!reachable) return member;
  if (const Property* property = cls->property(name)) {
    member.property = property;
    std::string getterName(name);
    std::string_view attributes = property->attributes;
    bool owned = false;
    while (!attributes.empty()) {
      size_t comma = attributes.find(',');
      std::string_view component = attributes.substr(0, comma);
      if (component.starts_with('T')) member.propertyType = component.substr(1);
      if (component.starts_with('G')) getterName = component.substr(1);
      if (component == "R") member.propertyReadOnly = true;
      if (component == "&" || component == "C") owned = true;
      attributes.remove_prefix(comma == std::string_view::npos ? attributes.size() : comma + 1);
    }
    // Only object types count: "T@" without "&" or "C" is a link, "Tf" is not.
    member.propertyIsLink = member.propertyType.starts_with('@') && !owned;
    const Method* getter = cls->instanceMethod(Selector(getterName));
    if (getter && getter->argumentTypes.empty() && getter->returnType != "v") {
      member.getter = getter;
      member.getterLayout = LuaCallLayout::of(*getter);
    }
  }
  member.hasInstanceVariable = cls->instanceVariable(name) != nullptr;
  member.selector = callSelector(cls, name);
  member.method = cls->instanceMethod(member.selector);
  if (member.method) member.methodLayout = LuaCallLayout::of(*member.method);
  return member;
}
