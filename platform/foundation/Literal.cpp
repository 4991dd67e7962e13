/*
 * Turns plain C++ values into objects, with one overload for each number type so that each goes to
 * the factory of exactly that type: `true` becomes a Boolean number, not an integer one.
 */
#include "platform/foundation/Literal.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

// A null pointer becomes an empty string object rather than nil, so it still takes a place in an
// array, which drops nils.
Literal::Literal(const char* text) : object_(makeRef<NSString>(std::string(text ? text : ""))) {}
Literal::Literal(std::string_view text) : object_(makeRef<NSString>(std::string(text))) {}
Literal::Literal(bool value) : object_(NSNumber::numberWithBool(value)) {}
Literal::Literal(int value) : object_(NSNumber::numberWithInt(value)) {}
Literal::Literal(unsigned value) : object_(NSNumber::numberWithUnsignedInt(value)) {}
Literal::Literal(long value) : object_(NSNumber::numberWithLong(value)) {}
Literal::Literal(unsigned long value) : object_(NSNumber::numberWithUnsignedLong(value)) {}
Literal::Literal(long long value) : object_(NSNumber::numberWithLongLong(value)) {}
Literal::Literal(unsigned long long value) : object_(NSNumber::numberWithUnsignedLongLong(value)) {}
Literal::Literal(float value) : object_(NSNumber::numberWithFloat(value)) {}
Literal::Literal(double value) : object_(NSNumber::numberWithDouble(value)) {}

// Keeps the order and leaves nil objects in the list; it is NSArray's constructor that drops them.
std::vector<id> Literal::objects(std::initializer_list<Literal> literals) {
  std::vector<id> list;
  list.reserve(literals.size());
  for (const Literal& literal : literals) list.push_back(literal.object());
  return list;
}
