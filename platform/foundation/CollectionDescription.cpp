/*
 * Renders nested collections as indented text by recursion: describeCollection picks a form by the
 * object's type, and the list and dictionary forms call it again one level deeper for what they
 * contain. A form indents its inner lines and its closing bracket but not its opening one, which
 * may have to follow " = " on the same line.
 */
#include "platform/foundation/CollectionDescription.h"

#include <cctype>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSSet.h"
#include "platform/foundation/NSString.h"

namespace {

std::string quoted(const std::string& text) {
  // Empty text is quoted too, or it would vanish from the output.
  bool plain = !text.empty();
  for (char c : text) {
    // std::isalnum is undefined for negative values, which a plain char can hold.
    auto byte = static_cast<unsigned char>(c);
    if (!(std::isalnum(byte) || c == '_' || c == '.' || c == '$' || c == '/')) plain = false;
  }
  if (plain) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string indent(int level) { return std::string(size_t(level) * 4, ' '); }

template <class List>
std::string describeList(const List& objects, int level, char open, char close) {
  std::string out(1, open);
  out += "\n";
  bool first = true;
  for (const id& object : objects) {
    if (!first) out += ",\n";
    first = false;
    out += indent(level + 1) + describeCollection(object.get(), level + 1);
  }
  if (!first) out += "\n";
  return out + indent(level) + close;
}

}  // namespace

std::string describeCollection(const NSObject* object, int level) {
  if (!object) return "(null)";
  if (auto* string = dynamic_cast<const NSString*>(object)) return quoted(string->utf8());
  if (auto* array = dynamic_cast<const NSArray*>(object)) return describeList(array->objects(), level, '(', ')');
  if (auto* set = dynamic_cast<const NSSet*>(object)) {
    // The list form is wrapped in braces, so a set starts with "{(" and ends with ")}".
    return "{" + describeList(set->allObjects()->objects(), level, '(', ')') + "}";
  }
  if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    std::string out = "{\n";
    for (const auto& [key, value] : *dictionary) {
      out += indent(level + 1) + describeCollection(key.get(), level + 1) + " = " +
             describeCollection(value.get(), level + 1) + ";\n";
    }
    return out + indent(level) + "}";
  }
  return object->description();
}
