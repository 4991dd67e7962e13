/*
 * Turns the proportion of a run into a value, either by easing between a start and a target or by
 * following a path of (time, value) points. The settings constructor reads the curve type and the
 * two values first and the points last, so a path replaces the named curve. Malformed points throw
 * BBHThemingFailException. Afterwards valueAtPosition() chooses by curveType_ alone, and on a path
 * the start and target values play no part.
 */
#include "scene/BBHCurveGenerator.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHEasing.h"
#include "scene/BBHThemingFailException.h"

namespace {

[[noreturn]] void failOnPoint(const std::string& point) {
  throw BBHThemingFailException(
      "Custom path points MUST each be a 2-element array (time, position) but instead we have " + point);
}

// A (time, value) pair when the element is a two-element list of numbers' worth.
bool readPoint(const id& element, vec2_s& point) {
  const SettingsList pair(element);
  if (pair.count() != 2) return false;
  const auto time = castRef<NSNumber>(pair.objectAtIndex(0));
  const auto value = castRef<NSNumber>(pair.objectAtIndex(1));
  // Only a wrong element count makes a point malformed; an entry that does not cast to a number
  // reads as 0.
  point = {time ? time->floatValue() : 0.0f, value ? value->floatValue() : 0.0f};
  return true;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) return {};
  // Some non-blank character exists at this point, so the second search always finds one. For " 5
  // " both positions are 1 and the length is 1.
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

// The leading number of the text, read the same whatever the user's locale; 0 when there is none.
float numberIn(std::string_view text) {
  text = trimmed(text);
  // from_chars accepts a minus sign but not a plus, so "+2" would otherwise read as 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  // Reads as far as the number goes and leaves the value at 0 when no number is found, so "3abc"
  // gives 3 and "abc" gives 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return float(value);
}

}  // namespace

BBHCurveGenerator::BBHCurveGenerator(int32_t curveType, float startValue, float targetValue)
    : curveType_(curveType), startValue_(startValue), targetValue_(targetValue) {}

BBHCurveGenerator::BBHCurveGenerator(const Ref<NSDictionary>& settings) {
  if (!settings) return;
  curveType_ = easeTypeFromString(castRef<NSString>(settings->objectForKey("curveType")));
  if (auto value = castRef<NSNumber>(settings->objectForKey("startValue"))) startValue_ = value->floatValue();
  if (auto value = castRef<NSNumber>(settings->objectForKey("targetValue"))) targetValue_ = value->floatValue();
  if (id points = settings->objectForKey("pathPoints")) readPathPoints(points);
  // Read last, so when both kinds of points are given this text replaces the list.
  if (auto text = castRef<NSString>(settings->objectForKey("pathPointsFast"))) readPathPointsFast(text);
}

int32_t BBHCurveGenerator::easeTypeFromString(const Ref<NSString>& name) {
  return name ? easing::typeFromName(name->utf8()) : easing::kLinear;
}

NSComparisonResult BBHCurveGenerator::pathSortFunction(const id& a, const id& b) {
  vec2_s first, second;
  // A pair with an unreadable point counts as equal, since a comparison has no way to report the
  // error.
  if (!readPoint(a, first) || !readPoint(b, second)) return NSOrderedSame;
  if (first.x < second.x) return NSOrderedAscending;
  return first.x > second.x ? NSOrderedDescending : NSOrderedSame;
}

void BBHCurveGenerator::readPathPoints(const id& points) {
  const SettingsList list(points);
  std::vector<vec2_s> read;
  for (NSUInteger i = 0; i < list.count(); ++i) {
    const id element = list.objectAtIndex(i);
    vec2_s point;
    // Points gather in a local vector, so a failure here leaves the generator's own type and
    // points unchanged.
    if (!readPoint(element, point)) failOnPoint(element ? element->description() : "(null)");
    read.push_back(point);
  }
  // A stable sort keeps points of the same time in their given order. That matters for a jump:
  // with (0.5, 1) before (0.5, 2), the value at 0.5 is 2.
  std::stable_sort(read.begin(), read.end(), [](const vec2_s& a, const vec2_s& b) { return a.x < b.x; });
  curveType_ = kCustomPath;
  customPathPoints_ = std::move(read);
}

void BBHCurveGenerator::readPathPointsFast(const Ref<NSString>& text) {
  std::vector<vec2_s> read;
  std::string_view rest = text->utf8();
  while (true) {
    const size_t end = rest.find(';');
    // At the last point there is no ';', and the substring then runs to the end of the text.
    const std::string_view point = rest.substr(0, end);
    const size_t comma = point.find(',');
    // Exactly one comma is allowed. A ';' at the end of the text leaves an empty last point, which
    // has no comma and fails here too.
    if (comma == std::string_view::npos || point.find(',', comma + 1) != std::string_view::npos) {
      failOnPoint(std::string(point));
    }
    read.push_back({numberIn(point.substr(0, comma)), numberIn(point.substr(comma + 1))});
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // Written in ascending time: kept in the given order.
  curveType_ = kCustomPath;
  customPathPoints_ = std::move(read);
}

float BBHCurveGenerator::valueAtPosition(float proportion) const {
  if (curveType_ != kCustomPath) return interpolateBetween_float(startValue_, targetValue_, proportion, curveType_);
  return valueAlongPath(proportion);
}

float BBHCurveGenerator::valueAlongPath(float p) const {
  // An empty path has no last point to hold.
  if (customPathPoints_.empty()) return 0.0f;
  const auto& points = customPathPoints_;
  const int32_t n = int32_t(points.size());
  int32_t lo = 0, hi = n - 1;
  // Binary search for the first segment whose end lies beyond p. It depends on ascending times,
  // and mid + 1 stays in range because mid is below hi.
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (p < points[mid + 1].x) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // At or after the last point's time its value is held; a path of one point gives that value
  // everywhere.
  if (lo >= n - 1) return points[n - 1].y;
  const vec2_s a = points[lo], b = points[lo + 1];
  // For the path "0,0;1,0.8" and p = 0.5 the fraction is 0.5 and the value 0 + 0.8 * 0.5 = 0.4.
  const float fraction = (p - a.x) / (b.x - a.x);
  return a.y + (b.y - a.y) * fraction;
}

BOPBOP_REGISTER(BBHCurveGenerator) {
  using C = BBHCurveGenerator;
  cls.scriptable();
  cls.property<&C::curveType, &C::setCurveType>("curveType");
  cls.property<&C::startValue, &C::setStartValue>("startValue");
  cls.property<&C::targetValue, &C::setTargetValue>("targetValue");
  cls.method<&C::valueAtPosition>("valueAtPosition:");
  cls.classMethod<&C::easeTypeFromString>("easeTypeFromString:");
}
