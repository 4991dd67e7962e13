/*
 * Measures encoded types: how much text the first type in a string takes up, and the size and
 * alignment of its value. skip() finds where a type ends. layoutOf() looks up scalars and pointers
 * and recurses for arrays, structures and unions, with layoutOfAggregate() using skip() to cut off
 * one field at a time. Text after the first type is ignored, so callers can pass the rest of a
 * longer signature. The Class helpers are defined here because the header only declares Class, and
 * casting needs its full definition.
 */
#include "platform/runtime/TypeCode.h"

#include <algorithm>
#include <cstdlib>

#include "platform/runtime/Class.h"

namespace runtime_detail {
Class* classFromSlot(void* slot) { return objectFromSlot<Class>(slot); }
Class* classCast(NSObject* object) { return objectCast<Class>(object); }
// Assigns to an id, so the result storage must already hold a constructed one.
void storeClass(void* result, Class* value) { *static_cast<id*>(result) = id(value); }
NSObject* classAsObject(Class* value) { return value; }
}  // namespace runtime_detail

namespace TypeEncoding {
namespace {

constexpr std::string_view kQualifiers = "rnNoORV";

// The defaults describe a type without a value; alignment 1 keeps roundUp() from dividing by zero.
struct Layout {
  size_t size = 0;
  size_t alignment = 1;
};

size_t roundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Length of a bracketed type starting at `open`, or the rest of the text when unbalanced.
size_t skipBracketed(std::string_view encoding, char open, char close) {
  // Counts only the one kind of bracket: in "{a={b=i}f}" the depth goes 1, 2, 1, 0 and the length
  // is 10.
  int depth = 0;
  for (size_t i = 0; i < encoding.size(); ++i) {
    if (encoding[i] == open) ++depth;
    if (encoding[i] == close && --depth == 0) return i + 1;
  }
  return encoding.size();
}

Layout layoutOf(std::string_view encoding);

// Fields of "{name=...}" or "(name=...)": the text between "=" and the closing bracket.
std::string_view fieldsOf(std::string_view aggregate) {
  // The first "=" is the outer type's own, since its name comes before any nested field.
  // "{vec3_s=fff}" gives "fff"; "{name}" has no fields and so size 0.
  size_t equals = aggregate.find('=');
  if (equals == std::string_view::npos || aggregate.size() < 2) return {};
  return aggregate.substr(equals + 1, aggregate.size() - equals - 2);
}

Layout layoutOfAggregate(std::string_view aggregate, bool isUnion) {
  Layout layout;
  std::string_view fields = fieldsOf(aggregate);
  while (!fields.empty()) {
    size_t length = skip(fields);
    // Without progress the loop would never end.
    if (length == 0) break;
    Layout field = layoutOf(fields.substr(0, length));
    layout.alignment = std::max(layout.alignment, field.alignment);
    // For "{a=cdi}" the size grows 1, 16, 20, since the double starts at 8; the rounding after the
    // loop makes it 24. A union takes its largest field instead.
    layout.size = isUnion ? std::max(layout.size, field.size) : roundUp(layout.size, field.alignment) + field.size;
    fields.remove_prefix(length);
  }
  layout.size = roundUp(layout.size, layout.alignment);
  return layout;
}

Layout layoutOf(std::string_view encoding) {
  encoding = withoutQualifiers(encoding);
  if (encoding.empty()) return {};
  switch (encoding[0]) {
    case 'c':
    case 'C':
    case 'B': return {1, 1};
    case 's':
    case 'S': return {2, 2};
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'f': return {4, 4};
    case 'q':
    case 'Q':
    case 'd': return {8, 8};
    case '*':
    case '@':
    case '#':
    case ':':
    case '^': return {sizeof(void*), alignof(void*)};
    // Cut at its own closing bracket, because fieldsOf() drops just the last character: "{a=i}f"
    // uncut would give the fields "i}".
    case '{': return layoutOfAggregate(encoding.substr(0, skip(encoding)), false);
    case '(': return layoutOfAggregate(encoding.substr(0, skip(encoding)), true);
    case '[': {
      size_t digits = 1;
      while (digits < encoding.size() && encoding[digits] >= '0' && encoding[digits] <= '9') ++digits;
      // strtoul needs terminated text, hence the string. "[12f]" gives count 12 and element "f]",
      // of which only the "f" is read: 48 bytes, aligned to 4. Without digits the count is 0.
      size_t count = std::strtoul(std::string(encoding.substr(1, digits - 1)).c_str(), nullptr, 10);
      Layout element = layoutOf(encoding.substr(digits));
      return {element.size * count, element.alignment};
    }
    default: return {};
  }
}

}  // namespace

std::string_view withoutQualifiers(std::string_view encoding) {
  while (!encoding.empty() && kQualifiers.find(encoding[0]) != std::string_view::npos) encoding.remove_prefix(1);
  return encoding;
}

// Qualifiers count towards the length: "r^{a=i}f" gives 1 for "r", 1 for "^" and 5 for the
// structure, so 7. For non-empty text the result is at least 1, which lets loops over fields
// advance.
size_t skip(std::string_view encoding) {
  std::string_view bare = withoutQualifiers(encoding);
  size_t qualifiers = encoding.size() - bare.size();
  if (bare.empty()) return qualifiers;
  size_t length = 1;
  switch (bare[0]) {
    case '{': length = skipBracketed(bare, '{', '}'); break;
    case '(': length = skipBracketed(bare, '(', ')'); break;
    case '[': length = skipBracketed(bare, '[', ']'); break;
    case '^': length = 1 + skip(bare.substr(1)); break;
    case 'b':
      while (length < bare.size() && bare[length] >= '0' && bare[length] <= '9') ++length;
      break;
    case '@':
      if (bare.size() > 1 && bare[1] == '"') {
        // The search starts after the opening quote. An unclosed name takes the rest of the text.
        size_t close = bare.find('"', 2);
        length = close == std::string_view::npos ? bare.size() : close + 1;
      }
      break;
    default: break;
  }
  return qualifiers + length;
}

size_t sizeOf(std::string_view encoding) { return layoutOf(encoding).size; }
size_t alignmentOf(std::string_view encoding) { return layoutOf(encoding).alignment; }

}  // namespace TypeEncoding
