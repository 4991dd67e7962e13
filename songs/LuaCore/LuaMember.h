#pragma once
// What a member name means for one class, worked out once per state and class: the declared
// property behind it, an instance variable of that name, and the method that a call reaches.

#include <string>
#include <string_view>

#include "platform/runtime/Class.h"
#include "songs/LuaCore/LuaInvocationFrame.h"

struct LuaMember {
  // Whether scripts of the state may use members of the class at all.
  bool reachable = false;

  // The declared property of that name, read from its attribute string.
  const Property* property = nullptr;
  std::string propertyType;       // the "T" component without the "T"
  bool propertyReadOnly = false;  // an "R" component
  bool propertyIsLink = false;    // an object the owner does not retain or copy (assign or weak)
  const Method* getter = nullptr;  // the getter, when it takes no arguments and answers a value
  LuaCallLayout getterLayout;

  bool hasInstanceVariable = false;

  // The call: "_" become ":", and one ":" is appended when the class has no method of the name.
  Selector selector;
  const Method* method = nullptr;  // null when the receiver has no such method
  LuaCallLayout methodLayout;

  // The registry reference of the name's callable in the state that resolved the member.
  int callable = 0;

  static LuaMember resolve(const Class* cls, std::string_view name, bool reachable);
};
