/*
 * Checks the easing curves and the curve generator against a second set of formulas kept in a
 * table here. A formula's place in the table doubles as its type number, so one loop ties together
 * the name lookup, interpolate and valueAtPosition. The later tests build generators from settings
 * dictionaries and cover custom paths: point order, which of the two path forms wins, positions
 * outside the points, malformed points and the number format of the locale.
 */
#include "scene/BBHCurveGenerator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/NSNumber.h"
#include "scene/BBHEasing.h"
#include "scene/BBHThemingFailException.h"

namespace {

// ---- the curves as the table writes them, at the table's precision ----
// f: single precision; d: double. Sums, products and the back and shift constants are single;
// powers, roots and trigonometry with pi and the periods are double.
using f = float;
using d = double;
constexpr d pi = std::numbers::pi;

// Four parabolas of equal steepness, each with its own centre and lift. At 0.5 the second one
// applies: 0.5 − 0.545455 is −0.045455, its square times 7.5625 is 0.015625, and adding 0.75 gives
// 0.765625.
f bounceRef(f x) {
  if (x < f(1 / 2.75)) return f(7.5625) * x * x;
  if (x < f(2 / 2.75)) return f(7.5625) * (x - f(1.5 / 2.75)) * (x - f(1.5 / 2.75)) + f(0.75);
  // Only this bound is compared in double; rounding it to single could send an x right beside it
  // to the other parabola.
  if (d(x) < 2.5 / 2.75) return f(7.5625) * (x - f(2.25 / 2.75)) * (x - f(2.25 / 2.75)) + f(0.9375);
  return f(7.5625) * (x - f(2.625 / 2.75)) * (x - f(2.625 / 2.75)) + f(0.984375);
}

// The formula returns single precision, so its last rounding happens at the same point as in
// interpolate.
struct Curve {
  const char* name;
  std::function<f(f)> value;
};

// Rows must stay in the order of easing::Type, since the index is used as the type. A row added in
// the middle would shift the types of those after it.
const Curve kCurves[] = {
    {"Linear", [](f t) { return t; }},
    {"EaseInQuad", [](f t) { return t * t; }},
    {"EaseOutQuad", [](f t) { return -t * (t - 2); }},
    {"EaseInEaseOutQuad", [](f t) { f u = 2 * t; return u < 1 ? u * u / 2 : -((u - 1) * (u - 3) - 1) / 2; }},
    {"EaseInCubic", [](f t) { return t * t * t; }},
    {"EaseOutCubic", [](f t) { return (t - 1) * (t - 1) * (t - 1) + 1; }},
    {"EaseInEaseOutCubic", [](f t) { f u = 2 * t; return u < 1 ? u * u * u / 2 : ((u - 2) * (u - 2) * (u - 2) + 2) / 2; }},
    {"EaseInExpo", [](f t) { return t == 0 ? f(0) : f(std::pow(2.0, d(10 * (t - 1)))); }},
    {"EaseOutExpo", [](f t) { return t == 1 ? f(1) : f(1 - std::pow(2.0, d(-10 * t))); }},
    {"EaseInEaseOutExpo",
     [](f t) {
       // The power alone would give 2^−11, about 0.0005, at 0 and about 0.9995 at 1; the two
       // guards make the ends exact.
       if (t == 0) return f(0);
       if (t == 1) return f(1);
       f u = 2 * t;
       return u < 1 ? f(std::pow(2.0, d(10 * (u - 1))) / 2) : f((2 - std::pow(2.0, d(-10 * (u - 1)))) / 2);
     }},
    {"EaseInCirc", [](f t) { return f(1 - std::sqrt(d(1 - t * t))); }},
    {"EaseOutCirc", [](f t) { return f(std::sqrt(d(1 - (t - 1) * (t - 1)))); }},
    {"EaseInEaseOutCirc",
     [](f t) {
       f u = 2 * t;
       return u < 1 ? f(-(std::sqrt(d(1 - u * u)) - 1) / 2) : f((std::sqrt(d(1 - (u - 2) * (u - 2))) + 1) / 2);
     }},
    {"EaseInSin", [](f t) { return f(1 - std::cos(d(t) * pi / 2)); }},
    {"EaseOutSin", [](f t) { return f(std::sin(d(t) * pi / 2)); }},
    {"EaseInEaseOutSin", [](f t) { return f(-(std::cos(d(t) * pi) - 1) / 2); }},
    {"EaseInBounce", [](f t) { return 1 - bounceRef(1 - t); }},
    {"EaseOutBounce", [](f t) { return bounceRef(t); }},
    {"EaseInEaseOutBounce", [](f t) { return t < f(0.5) ? (1 - bounceRef(1 - 2 * t)) / 2 : bounceRef(2 * t - 1) / 2 + f(0.5); }},
    {"EaseInBack", [](f t) { return t * t * ((f(1.70158) + 1) * t - f(1.70158)); }},
    {"EaseOutBack", [](f t) { return (t - 1) * (t - 1) * (f(2.70158) * (t - 1) + f(1.70158)) + 1; }},
    {"EaseInEaseOutBack",
     [](f t) {
       const f s = f(2.59491), s1 = f(3.59491);
       // Doubling t lets each half run a full curve of its own: u covers 0..1 in the first half
       // and 1..2 in the second.
       f u = 2 * t;
       return u < 1 ? u * u * (s1 * u - s) / 2 : ((u - 2) * (u - 2) * (s1 * (u - 2) + s) + 2) / 2;
     }},
    {"EaseInElastic",
     [](f t) {
       if (t == 0) return f(0);
       if (t == 1) return f(1);
       // The shift 0.075 is a quarter of the period 0.3, so as t nears 1 the sine nears −1 and the
       // leading minus brings the curve up to 1.
       return f(-std::pow(2.0, d(10 * (t - 1))) * std::sin(d(t - 1 - f(0.075)) * 2 * pi / 0.3));
     }},
    {"EaseOutElastic",
     [](f t) {
       if (t == 0) return f(0);
       if (t == 1) return f(1);
       return f(std::pow(2.0, d(-10 * t)) * std::sin(d(t - f(0.075)) * 2 * pi / 0.3) + 1);
     }},
    {"EaseInEaseOutElastic",
     [](f t) {
       if (t == 0) return f(0);
       f u = 2 * t;
       if (u == 2) return f(1);
       f v = u - 1;
       // Widening 0.45f gives a slightly different number from the double 0.45. The tests compare
       // exactly, so the period has to be written this way.
       const d wave = std::sin(d(v - f(0.1125)) * 2 * pi / d(0.45f));
       return u < 1 ? f(-std::pow(2.0, d(10 * v)) * wave / 2) : f(std::pow(2.0, d(-10 * v)) * wave / 2 + 1);
     }},
    {"EaseTan", [](f t) { return f((std::tan(3.2 * d(t) - 1.6) + 34.233) / 68.466); }},
};

Ref<NSDictionary> settings(std::initializer_list<std::pair<Literal, Literal>> entries) {
  return NSDictionary::dictionaryWithEntries(entries);
}

// Builds the list form of a path, one two-element array per pair, in the order given; nothing is
// sorted, so a test can hand over points out of order.
Ref<NSArray> points(std::initializer_list<std::pair<double, double>> list) {
  std::vector<id> elements;
  for (const auto& [time, value] : list) elements.push_back(NSArray::arrayWithObjects({time, value}));
  return NSArray::arrayWithVector(std::move(elements));
}

}  // namespace

// ---- easing curves ----

TEST(BBHCurveGenerator, EveryNamedCurveAtSixPositionsMatchesItsFormula) {
  for (int32_t type = 0; type < int32_t(std::size(kCurves)); ++type) {
    const Curve& curve = kCurves[type];
    // "Linear" is not a name the lookup knows; it passes because unknown text gives 0, which is
    // also its index.
    EXPECT_EQ(BBHCurveGenerator::easeTypeFromString(NSString::stringWithUTF8String(curve.name)), type) << curve.name;
    // The ends reach the exact-value guards, and 0.5 makes u exactly 1, the first position of the
    // second half in the two-part curves.
    for (const float t : {0.0f, 0.1f, 0.45f, 0.5f, 0.9f, 1.0f}) {
      const float expected = curve.value(t);
      // Exact equality on purpose: moving one operation between single and double precision can
      // change the last bit and fail here.
      EXPECT_EQ(interpolate(t, type), expected) << curve.name << " at " << t;
      // Start 10, target 30.
      const auto generator = makeRef<BBHCurveGenerator>(type, 10.0f, 30.0f);
      // For EaseInQuad at 0.5 this is 0.75 × 10 + 0.25 × 30 = 15. The weighted form matters, as 10
      // + 20 × k may round differently.
      EXPECT_EQ(generator->valueAtPosition(t), (1.0f - expected) * 10.0f + expected * 30.0f) << curve.name;
    }
  }
}

// Literal values that do not come from the table, so a mistake made in both sets of formulas would
// still show. EaseInBack at 0.5 is 0.25 × (1.35079 − 1.70158) = −0.0876975, below the start.
TEST(BBHCurveGenerator, KnownValuesOfBounceBackAndTan) {
  EXPECT_NEAR(interpolate(0.5f, easing::kOutBounce), 0.765625f, 1e-6);
  EXPECT_NEAR(interpolate(0.5f, easing::kInBack), -0.0876975f, 1e-6);
  EXPECT_FLOAT_EQ(interpolate(0.5f, easing::kTan), 0.5f);
  // The tangent curve falls from near 1 to near 0, so a generator using it begins near its target
  // value.
  EXPECT_GT(interpolate(0.0f, easing::kTan), 0.97f);
  EXPECT_LT(interpolate(1.0f, easing::kTan), 0.03f);
}

TEST(BBHCurveGenerator, NamesAreExactAndTypesOutsideTheTableAreLinear) {
  for (const char* name : {"easeinquad", "EASEOUTBOUNCE", "EaseInQuad ", "", "Nonsense"}) {
    EXPECT_EQ(BBHCurveGenerator::easeTypeFromString(NSString::stringWithUTF8String(name)), 0) << name;
  }
  EXPECT_EQ(BBHCurveGenerator::easeTypeFromString(nullptr), 0);
  // 26 is the first number past kTan. −1 marks a custom path for the generator, but interpolate
  // knows nothing of paths and returns t.
  for (const int32_t type : {-1, 26, 1000}) EXPECT_EQ(interpolate(0.3f, type), 0.3f);
}

// ---- settings and custom paths ----

TEST(BBHCurveGenerator, SettingsGiveTypeStartAndTarget) {
  const auto generator = makeRef<BBHCurveGenerator>(
      settings({{"curveType", "EaseInQuad"}, {"startValue", 2}, {"targetValue", 4}}));
  EXPECT_EQ(generator->curveType(), easing::kInQuad);
  // 0.5 squared is 0.25, and 0.75 × 2 + 0.25 × 4 = 2.5.
  EXPECT_FLOAT_EQ(generator->valueAtPosition(0.5f), 2.5f);
  const auto empty = makeRef<BBHCurveGenerator>(settings({}));
  EXPECT_EQ(empty->curveType(), 0);
  EXPECT_EQ(empty->valueAtPosition(0.7f), 0.0f);
}

TEST(BBHCurveGenerator, CustomPathInterpolatesHoldsTheLastValueAndExtrapolatesBeforeTheFirst) {
  struct Case {
    const char* form;
    Ref<NSDictionary> settings;
  };
  // The forms all describe the same path, so they share one set of expected values. In the last
  // case the losing list would give 99, and the spaces after separators must be accepted.
  const Case cases[] = {
      {"pathPoints", settings({{"pathPoints", points({{0, 10}, {0.5, 20}, {1, 0}})}})},
      {"pathPoints unsorted", settings({{"pathPoints", points({{1, 0}, {0, 10}, {0.5, 20}})}})},
      {"pathPointsFast", settings({{"pathPointsFast", "0,10;0.5,20;1,0"}})},
      {"both: fast wins", settings({{"pathPoints", points({{0, 99}})}, {"pathPointsFast", "0,10; 0.5, 20;1,0"}})},
  };
  for (const Case& c : cases) {
    const auto generator = makeRef<BBHCurveGenerator>(c.settings);
    EXPECT_EQ(generator->curveType(), BBHCurveGenerator::kCustomPath) << c.form;
    // Between (0, 10) and (0.5, 20) the slope is 20 per unit, so 0.25 gives 15 and −0.5 gives 10 −
    // 10 = 0. Past the last point its value 0 is held.
    const std::pair<float, float> expected[] = {{0.25f, 15}, {0.5f, 20}, {0.75f, 10}, {1.0f, 0}, {1.2f, 0}, {-0.5f, 0}};
    for (const auto& [p, value] : expected) EXPECT_FLOAT_EQ(generator->valueAtPosition(p), value) << c.form << " at " << p;
  }
}

TEST(BBHCurveGenerator, AnEmptyPathGivesZero) {
  // The key's presence selects the custom path, even when the list holds no points.
  const auto generator = makeRef<BBHCurveGenerator>(settings({{"pathPoints", NSArray::array()}}));
  EXPECT_EQ(generator->curveType(), BBHCurveGenerator::kCustomPath);
  for (const float p : {-1.0f, 0.0f, 0.5f, 2.0f}) EXPECT_EQ(generator->valueAtPosition(p), 0.0f);
}

TEST(BBHCurveGenerator, MalformedPointsFailTheTheme) {
  // Covers a point with one element, a bare number in place of a point, and text points with one
  // and with three numbers.
  const Ref<NSDictionary> malformed[] = {
      settings({{"pathPoints", NSArray::arrayWithObjects({id(NSArray::arrayWithObjects({0, 1})), id(NSArray::arrayWithObjects({1}))})}}),
      settings({{"pathPoints", NSArray::arrayWithObjects({0.5})}}),
      settings({{"pathPointsFast", "0,1;0.5"}}),
      settings({{"pathPointsFast", "0,1;0.5,2,3"}}),
  };
  for (const auto& s : malformed) {
    try {
      makeRef<BBHCurveGenerator>(s);
      // Reached only when the constructor did not throw.
      ADD_FAILURE() << s->description();
    } catch (const BBHThemingFailException& failure) {
      // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
      // rest of the message open.
      EXPECT_EQ(std::string(failure.reason()).rfind(
                    "Custom path points MUST each be a 2-element array (time, position) but instead we have ", 0),
                0u);
    }
  }
}

TEST(BBHCurveGenerator, FastPointsReadTheSameUnderAnyLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, when the machine has one.
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  const auto generator = makeRef<BBHCurveGenerator>(settings({{"pathPointsFast", "0,0.5;1,1.5"}}));
  // The locale belongs to the whole process, so it is put back once the text is parsed and before
  // later tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(generator->valueAtPosition(0.5f), 1.0f) << (switched ? "decimal-comma locale" : "C locale only");
}
