/*
 * Checks the animators' timing rules first, then the float and vec3 animators that write to a
 * parent entity. The timing cases read start and target times straight after construction, or
 * proportions and the next cycle, while the driving cases attach an animator to a parent, call its
 * update by hand and read the parent's property back. No frame loop runs, so the song time passed
 * to an update is the one the test chose. A small controller and game supply the previous frame's
 * time where a case leaves out the start.
 */
#include "scene/BBHAnimator.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHFloatAnimator.h"
#include "scene/BBHVec3Animator.h"

namespace {

// What an animator asks of the game: the song time of its previous frame.
class AnimatorTestGame : public NSObject {
  BOPBOP_CLASS(AnimatorTestGame, NSObject)

 public:
  double lastFrameTime() const { return lastFrameTime_; }
  double lastFrameTime_ = 0;
};

class AnimatorTestController : public NSObject {
  BOPBOP_CLASS(AnimatorTestController, NSObject)

 public:
  Ref<AnimatorTestGame> game() const { return game_; }
  Ref<AnimatorTestGame> game_ = makeRef<AnimatorTestGame>();
};

}  // namespace

// The getter is published under a string name, because the animator is handed a plain id and does
// not know this test class. The string has to stay as it is even if the C++ method is renamed.
BOPBOP_REGISTER(AnimatorTestGame) { cls.property<&AnimatorTestGame::lastFrameTime>("lastFrameTime"); }
BOPBOP_REGISTER(AnimatorTestController) { cls.property<&AnimatorTestController::game>("game"); }

namespace {

// Literal on both sides lets one brace list mix numbers, booleans, strings, arrays and nested
// dictionaries.
Ref<NSDictionary> settings(std::initializer_list<std::pair<Literal, Literal>> entries) {
  return NSDictionary::dictionaryWithEntries(entries);
}

// A parent with the animator attached, as at the parent's first update.
template <class Animator>
Ref<Animator> attached(const Ref<BBHGameEntity>& parent, const Ref<NSDictionary>& animatorSettings,
                       const id& controller = nullptr) {
  const auto animator = makeRef<Animator>(controller, animatorSettings);
  parent->addChild(animator);
  // The parent gets no update of its own in these tests, so the attaching it would do then is
  // asked for here, before the animator is first updated.
  parent->attachNewChildren();
  return animator;
}

}  // namespace

// ---- timing ----

TEST(BBHAnimator, TimesFromSettingsAndThePreviousFrame) {
  const auto controller = makeRef<AnimatorTestController>();
  // The start expected wherever a case has no "startTime": empty settings give 5, and the default
  // run of one second gives 6.
  controller->game_->lastFrameTime_ = 5.0;
  struct Case {
    Ref<NSDictionary> settings;
    double start, target;
  };
  // A delay moves the start and the duration counts from the moved start: 5 + 1 = 6, then 6 + 2 =
  // 8. In the last case 1 + 0.5 = 1.5 is the start and 1.5 + 1 = 2.5 replaces the target of 9.
  const Case cases[] = {
      {settings({}), 5, 6},
      {settings({{"duration", 2}}), 5, 7},
      {settings({{"delay", 1}, {"duration", 2}}), 6, 8},
      {settings({{"startTime", 1}, {"targetTime", 4}}), 1, 4},
      // "duration" comes after "delay" and wins over "targetTime".
      {settings({{"startTime", 1}, {"delay", 0.5}, {"targetTime", 9}, {"duration", 1}}), 1.5, 2.5},
  };
  for (const Case& c : cases) {
    const auto animator = makeRef<BBHAnimator>(controller, c.settings);
    EXPECT_DOUBLE_EQ(animator->startTime(), c.start) << c.settings->description();
    EXPECT_DOUBLE_EQ(animator->targetTime(), c.target) << c.settings->description();
    // No case names a property, so this also pins "pos" as the default.
    EXPECT_EQ(animator->animatedProperty()->utf8(), "pos");
  }
}

TEST(BBHAnimator, ProportionIsClampedAndOneForAnEmptyRun) {
  const auto animator = makeRef<BBHAnimator>(nullptr, settings({{"startTime", 2}, {"targetTime", 4}}));
  EXPECT_EQ(animator->proportionForTime(1), 0.0f);
  // Half way: (3 - 2) / (4 - 2) = 0.5. The times around it, 1 and 9, fall outside the run and are
  // held at its ends.
  EXPECT_EQ(animator->proportionForTime(3), 0.5f);
  EXPECT_EQ(animator->proportionForTime(9), 1.0f);
  const auto empty = makeRef<BBHAnimator>(nullptr, settings({{"startTime", 2}, {"targetTime", 2}}));
  // Start equals target, so there is no length to divide by; the answer is 1 even for a time
  // before the start.
  EXPECT_EQ(empty->proportionForTime(0), 1.0f);
}

TEST(BBHAnimator, ALoopRunsItsNextCycleAfterTheLoopDelay) {
  const auto parent = makeRef<BBHGameEntity>(nullptr);
  const auto animator = attached<BBHAnimator>(
      parent, settings({{"startTime", 10}, {"targetTime", 12}, {"loop", true}, {"loopDelay", 0.5}}));
  // 12.1 is just past the target of 12. The next start is counted from the old target, 12 + 0.5 =
  // 12.5, and not from the late update, which would give 12.6, so loops do not drift with the
  // frame rate. The length of 2 is kept, hence 14.5.
  animator->updateWithTimeDeltaTime(12.1, 0.1);
  EXPECT_DOUBLE_EQ(animator->startTime(), 12.5);
  EXPECT_DOUBLE_EQ(animator->targetTime(), 14.5);
  // Removed when it does not loop.
  const auto once = attached<BBHAnimator>(parent, settings({{"startTime", 10}, {"targetTime", 12}}));
  once->updateWithTimeDeltaTime(12.1, 0.1);
  EXPECT_FALSE(once->parent());
}

// ---- float animators ----

TEST(BBHFloatAnimator, WaitsForItsStartThenDrivesThePropertyByKey) {
  const auto parent = makeRef<BBHGameEntity>(nullptr);
  // With no "startValue" in the settings, this 3 is what the animation starts from.
  parent->setRemovalTime(3);
  const auto animator = attached<BBHFloatAnimator>(
      parent, settings({{"animatedProperty", "removalTime"}, {"startTime", 1}, {"duration", 2}, {"targetValue", 10}}));
  // 0.5 is before the start time of 1, so the parent's value must stay untouched.
  animator->updateWithTimeDeltaTime(0.5, 0.1);
  EXPECT_EQ(parent->removalTime(), 3.0);
  // The run goes from 1 to 3, so time 2 is half way: 3 + (10 - 3) * 0.5 = 6.5.
  animator->updateWithTimeDeltaTime(2, 0.1);
  // Relative start: 3 + 0, to 10.
  EXPECT_FLOAT_EQ(float(parent->removalTime()), 6.5f);
}

TEST(BBHFloatAnimator, AFinishedAlphaAnimatorLeavesItsParentVisibleOnlyAboveZero) {
  for (const auto& [from, to, visible] : {std::tuple{1.0, 0.0, false}, std::tuple{0.0, 1.0, true}}) {
    const auto parent = makeRef<BBHGameEntity>(nullptr);
    // Starts as the opposite of the expected result, so the check passes only if the animator
    // itself changed it.
    parent->setVisible(!visible);
    const auto animator = attached<BBHFloatAnimator>(
        parent, settings({{"animatedProperty", "alpha"}, {"startTime", 0}, {"duration", 1}, {"startValue", from},
                          {"targetValue", to}}));
    // The update falls exactly on the target time, which already counts as finished: the final
    // alpha is written and the visibility set in the same call.
    animator->updateWithTimeDeltaTime(1.0, 0.1);
    EXPECT_FLOAT_EQ(parent->alpha(), float(to));
    EXPECT_EQ(parent->visible(), visible);
  }
}

TEST(BBHFloatAnimator, ACustomPathIsAbsoluteAndAMalformedOneRemovesTheAnimator) {
  const auto parent = makeRef<BBHGameEntity>(nullptr);
  // The start value of 100 would show up in the result if path values were added to it. Half way
  // along the path from 0 to 0.8 the alpha is plainly 0.4.
  const auto animator = attached<BBHFloatAnimator>(
      parent, settings({{"animatedProperty", "alpha"}, {"startTime", 0}, {"duration", 1}, {"startValue", 100},
                        {"pathPointsFast", "0,0;1,0.8"}}));
  animator->updateWithTimeDeltaTime(0.5, 0.1);
  EXPECT_FLOAT_EQ(parent->alpha(), 0.4f);

  // Capturing begins before the broken animator is made, so the single line expected below covers
  // both its construction and its first update.
  NSLogCapture log;
  // The first point, "0", has no comma and so is not a (time, position) pair.
  const auto broken = attached<BBHFloatAnimator>(
      parent, settings({{"animatedProperty", "alpha"}, {"startTime", 0}, {"pathPointsFast", "0;1"}}));
  broken->updateWithTimeDeltaTime(0.5, 0.1);
  EXPECT_FALSE(broken->parent());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Custom path points MUST each be a 2-element array"), std::string::npos);
}

// ---- vec3 animators ----

TEST(BBHVec3Animator, PinsItsStartVectorFromTheFirstUpdateAndEasesEachAxis) {
  const auto parent = makeRef<BBHGameEntity>(nullptr);
  // The delay puts the run at 3 to 5, which leaves time 0 well before its start.
  const auto animator = attached<BBHVec3Animator>(
      parent, settings({{"startTime", 0}, {"delay", 3}, {"duration", 2},
                        {"startVector", NSArray::arrayWithObjects({1, 2, 3})},
                        {"targetVector", NSArray::arrayWithObjects({11, 2, 3})},
                        {"yCurve", settings({{"curveType", "EaseInQuad"}})}}));
  // Unlike the float case above, an update before the start already writes the start vector, so
  // the parent waits at (1, 2, 3).
  animator->updateWithTimeDeltaTime(0, 0.1);
  EXPECT_EQ(parent->pos().x, 1.0f);
  EXPECT_EQ(parent->pos().z, 3.0f);
  // Time 4 is half way from 3 to 5, so x is 1 + (11 - 1) * 0.5 = 6. The y axis has its own curve
  // but runs from 2 to 2 and stays there.
  animator->updateWithTimeDeltaTime(4, 0.1);
  EXPECT_FLOAT_EQ(parent->pos().x, 6.0f);
  EXPECT_FLOAT_EQ(parent->pos().y, 2.0f);
}

TEST(BBHVec3Animator, RelativeVectorsStartFromTheParentsValue) {
  for (const char* property : {"pos", "rot", "scale", "vel"}) {
    // A fresh parent for each property, with the same start in all four vectors, lets one expected
    // value serve every pass.
    const auto parent = makeRef<BBHGameEntity>(nullptr);
    parent->setPos({10, 0, 0});
    parent->setRotation({10, 0, 0});
    parent->setScale({10, 0, 0});
    parent->setVel({10, 0, 0});
    const auto animator = attached<BBHVec3Animator>(
        parent, settings({{"animatedProperty", property}, {"startTime", 0}, {"duration", 1},
                          {"deltaVector", NSArray::arrayWithObjects({4, 2})}}));
    // Half of the delta is added to the parent's own value: 10 + 4 * 0.5 = 12 and 0 + 2 * 0.5 = 1.
    animator->updateWithTimeDeltaTime(0.5, 0.1);
    const vec3_s expected{12, 1, 0};
    const vec3_s written = std::string(property) == "pos"   ? parent->pos()
                           : std::string(property) == "rot" ? parent->rotation()
                           : std::string(property) == "scale" ? parent->scale()
                                                              : parent->vel();
    EXPECT_FLOAT_EQ(written.x, expected.x) << property;
    EXPECT_FLOAT_EQ(written.y, expected.y) << property;
  }
}
