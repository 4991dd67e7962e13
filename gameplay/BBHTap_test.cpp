/*
 * Plays notes against a real lane and a recording player, and checks when they are hit, held,
 * missed and removed. A typical test builds a Lane, runs frames through play, offers touches or
 * shakes at chosen times and reads back what the player was told. Frames are driven directly on
 * the note, not through the column's own update.
 */
#include "gameplay/BBHTap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHTapDelegate.h"
#include "platform/foundation/NSNumber.h"

namespace {

// Records each kind of report separately, so a test can tell a repeated hit or miss from a single
// one.
class NotePlayer : public NSObject, public BBHTapDelegate {
 public:
  void tapWasHitWithMargin(BBHTap*, float margin) override { margins.push_back(margin); }
  void tapMissed(BBHTap*) override { ++misses; }
  void tapWasHeldDeltaTime(BBHTap*, double deltaTime) override { held += deltaTime; }
  std::vector<float> margins;
  int misses = 0;
  double held = 0;
};

// A lane with a hold tail.
Ref<NSDictionary> holdLane() {
  BBHShader::registerShaderForName(makeRef<BBHShader>(), "test_hold_tail"_ns);
  return NSDictionary::dictionaryWithEntries({{"startPosition", NSArray::arrayWithObjects({160, 0, 0})},
                                              {"endPosition", NSArray::arrayWithObjects({160, 400, 0})},
                                              {"tapHoldShader", "test_hold_tail"}});
}

// A lane whose hit line is at (160, 400), a note of it due at 10 s, and its player.
struct Lane {
  // The default settings carry no tapHoldShader, so a hold note needs holdLane() to remain a hold.
  explicit Lane(int32_t type = BBHTap::kPlain, double duration = 0.1,
                const Ref<NSDictionary>& settings = NSDictionary::dictionaryWithEntries(
                    {{"startPosition", NSArray::arrayWithObjects({160, 0, 0})},
                     {"endPosition", NSArray::arrayWithObjects({160, 400, 0})}})) {
    column = makeRef<BBHColumn>(nullptr, settings);
    tap->setType(type);
    tap->setStartTime(10);
    tap->setDuration(duration);
    tap->setParentColumn(column);
    tap->setDelegate(player);
    column->addChild(tap);
    column->attachNewChildren();
  }
  // Frames of 1/30 s from `from` up to `to`.
  void play(double from, double to) {
    // The small allowance keeps the frame at `to` when the repeated additions of 1/30 overshoot it
    // slightly; equal bounds give exactly one frame.
    for (double t = from; t <= to + 1e-9; t += 1.0 / 30) tap->updateWithTimeDeltaTime(t, 1.0 / 30);
  }
  Ref<BBHTouch> touchAt(double time, vec2_s pos = {160, 400}) { return makeRef<BBHTouch>(pos, time); }

  // The note refers to its lane and its player through weak references, so these members keep both
  // alive for the test.
  Ref<BBHColumn> column;
  Ref<BBHTap> tap = makeRef<BBHTap>();
  Ref<NotePlayer> player = makeRef<NotePlayer>();
};

}  // namespace

TEST(BBHTap, StartsAsTheDefaultNote) {
  const auto tap = makeRef<BBHTap>();
  EXPECT_EQ(tap->mesh()->size().x, 86.0f);
  EXPECT_EQ(tap->mesh()->position().y, 420.0f);
  EXPECT_EQ(tap->timeWindow(), double(2.4f));
  EXPECT_EQ(tap->touchRadius(), 86.0f);
  EXPECT_EQ(tap->bonusMultiplier(), 1);
  EXPECT_EQ(tap->badTime(), double(0.2f));
  tap->setType(2);
  EXPECT_EQ(tap->badTime(), double(0.4f));
}

TEST(BBHTap, LaterNotesSortFirst) {
  const auto early = makeRef<BBHTap>(), late = makeRef<BBHTap>();
  early->setStartTime(1);
  late->setStartTime(2);
  // Ascending here means that the later note comes first: the other start minus its own is 1 - 2 =
  // -1.
  EXPECT_EQ(late->compareStartTime(early.get()), NSOrderedAscending);
  EXPECT_EQ(early->compareStartTime(late.get()), NSOrderedDescending);
  EXPECT_EQ(early->compareStartTime(early.get()), NSOrderedSame);
}

TEST(BBHTap, TouchesHitOnlyInsideTheWindowAndTheRadiusOfTheHitLine) {
  struct Case {
    double start;
    vec2_s pos;
    bool hits;
  };
  // Both limits are exclusive: 0.19 s off hits and 0.2 s off does not, 85 units off hits and 86
  // does not.
  const Case cases[] = {
      {10.19, {160, 400}, true}, {9.81, {160, 400}, true}, {10.2, {160, 400}, false}, {9.8, {160, 400}, false},
      {10.0, {160 + 85, 400}, true}, {10.0, {160 + 86, 400}, false},
      // The quad is elsewhere (at the lane's start): only the hit line counts.
      {10.0, {160, 0}, false},
  };
  for (const Case& c : cases) {
    Lane lane;
    lane.play(9.9, 9.9);
    EXPECT_EQ(lane.tap->checkForTouch(lane.touchAt(c.start, c.pos).get()), c.hits) << c.start << " " << c.pos.x;
    EXPECT_EQ(lane.player->margins.size(), c.hits ? 1u : 0u);
    if (c.hits) {
      EXPECT_FLOAT_EQ(lane.player->margins[0], float(std::fabs(c.start - 10.0)));
    }
  }
}

TEST(BBHTap, AHitNoteUpdatedOnceMoreBeforeItsLaneLetsItGoIsNotTouchableAgain) {
  Lane lane;
  lane.play(9.9, 9.9);
  ASSERT_TRUE(lane.tap->checkForTouch(lane.touchAt(10.0).get()));
  EXPECT_EQ(lane.column->touchableTaps()->count(), 0u);
  // The lane culls it only after updating it once more, still inside its window.
  lane.play(9.95, 9.95);
  EXPECT_FALSE(lane.tap->touchable());
  EXPECT_EQ(lane.column->touchableTaps()->count(), 0u);
  EXPECT_EQ(lane.column->maximumPossibleScore(), 150);
}

TEST(BBHTap, ALockedTouchCannotHitASecondNote) {
  Lane first, second;
  const auto touch = first.touchAt(10);
  // No frame has run, so a hit does not depend on an earlier update having made the note
  // touchable.
  EXPECT_TRUE(first.tap->checkForTouch(touch.get()));
  EXPECT_TRUE(touch->isLocked());
  EXPECT_FALSE(second.tap->checkForTouch(touch.get()));
  // The hit note is popped and never missed.
  first.play(10, 11);
  EXPECT_EQ(first.player->misses, 0);
  EXPECT_FALSE(first.tap->parent());
}

TEST(BBHTap, ShakesHitTheirNoteTypeWithTwiceTheError) {
  struct Case {
    int32_t noteType, shakeType;
    double error;
    bool hits;
  };
  // Kinds 2 and 3 answer each other: a type 3 note takes shake 2, while a type 2 note takes shake
  // 3 and refuses 2. Unlike the touch window, the 0.4 s limit itself still hits.
  const Case cases[] = {{1, 1, 0.3, true}, {3, 2, 0.1, true}, {2, 3, 0.0, true}, {2, 2, 0.0, false},
                        {1, 1, 0.41, false}, {1, 1, 0.4, true}, {0, 1, 0.0, false}};
  for (const Case& c : cases) {
    Lane lane(c.noteType);
    EXPECT_EQ(lane.tap->checkForShake({{0, 0, 0}, c.shakeType, 10 + c.error}), c.hits) << c.noteType << "/" << c.shakeType;
    if (c.hits) {
      EXPECT_FLOAT_EQ(lane.player->margins.at(0), float(2 * c.error));
    }
  }
}

TEST(BBHTap, AShakeNoteIsNotTouched) {
  Lane lane(1);
  EXPECT_FALSE(lane.tap->checkForTouch(lane.touchAt(10).get()));
}

TEST(BBHTap, AMissIsReportedOnceAndTheNoteLeavesAfterItsWindow) {
  // One frame that crosses both the end of the window and the removal time.
  Lane jump;
  jump.play(9.9, 9.9);
  EXPECT_TRUE(jump.tap->touchable());
  EXPECT_EQ(jump.column->touchableTaps()->count(), 1u);
  // The frame skips from 9.9 past the window's end at 10.2, so the miss has to be reported in the
  // same update that removes the note.
  jump.tap->updateWithTimeDeltaTime(11, 1.1);
  EXPECT_EQ(jump.player->misses, 1);
  EXPECT_FALSE(jump.tap->parent());
  EXPECT_EQ(jump.column->touchableTaps()->count(), 0u);
  EXPECT_EQ(jump.column->maximumPossibleScore(), 150);

  Lane frames;
  frames.play(9, 11);
  EXPECT_EQ(frames.player->misses, 1);
  EXPECT_TRUE(frames.tap->missed());
}

TEST(BBHTap, GrowsInsideItsWindowAndFliesOffUnlessTheLaneKeepsIt) {
  Lane lane;
  lane.play(9.0, 10.0);
  EXPECT_NEAR(lane.tap->mesh()->size().x, 120.0f, 0.5f);
  lane.play(10.4, 10.4);
  EXPECT_EQ(lane.tap->mesh()->size().x, 80.0f);
  EXPECT_NE(lane.tap->pos().y, 0.0f);

  Lane kept(BBHTap::kPlain, 0.1,
            NSDictionary::dictionaryWithEntries({{"startPosition", NSArray::arrayWithObjects({160, 0, 0})},
                                                 {"endPosition", NSArray::arrayWithObjects({160, 400, 0})},
                                                 {"noTapFall", false}}));
  kept.play(9.0, 10.4);
  // Flying off moves pos, while travel along the curve moves the quad, so a pos.y of 0 shows that
  // the note did not fly off.
  EXPECT_EQ(kept.tap->pos().y, 0.0f);
  // On its curve: beyond the hit line at u > 1.
  EXPECT_GT(kept.tap->mesh()->position().y, 400.0f);
}

TEST(BBHTap, AnUntouchedHoldIsMissedAShortWhileAfterItsWindow) {
  Lane lane(BBHTap::kHold, 1.0, holdLane());
  // The window ends at 10.2, yet the frame at 10.3 still reports nothing; the next call runs a
  // single frame, at 10.31, and that one brings the miss.
  lane.play(9.9, 10.3);
  EXPECT_EQ(lane.player->misses, 0);
  lane.play(10.31, 10.34);
  EXPECT_EQ(lane.player->misses, 1);
  lane.play(10.4, 12);
  EXPECT_EQ(lane.player->misses, 1);
}

TEST(BBHTap, AReleasedHoldCannotBeTouchedAgainAndIsNotMissed) {
  Lane lane(BBHTap::kHold, 1.0, holdLane());
  lane.play(9.9, 9.95);
  const auto touch = lane.touchAt(10);
  ASSERT_TRUE(lane.tap->checkForTouch(touch.get()));
  EXPECT_TRUE(lane.tap->held());
  // These 16 frames of 1/30 s add up to about 0.53 s, so the check for more than 0.4 leaves some
  // room.
  lane.play(10.0, 10.5);
  EXPECT_GT(lane.player->held, 0.4);
  lane.tap->touchEnded(touch.get());
  EXPECT_FALSE(lane.tap->held());
  // At 10.05 the timing alone would allow a hit, so the refusal comes from the note having been
  // held already.
  EXPECT_FALSE(lane.tap->checkForTouch(lane.touchAt(10.05).get()));
  lane.play(10.5, 12);
  EXPECT_EQ(lane.player->misses, 0);
  EXPECT_TRUE(lane.tap->popped());
  EXPECT_EQ(lane.player->margins.size(), 1u);
}

TEST(BBHTap, AHoldWithoutATailShaderIsPlayedAsAPlainNote) {
  Lane lane(BBHTap::kHold, 1.0);
  // The updates settle the type, not setType: the frames from 8 s on turn the hold into a plain
  // note when the lane has no tail shader.
  lane.play(8, 9);
  EXPECT_EQ(lane.tap->type(), BBHTap::kPlain);
  Lane tailed(BBHTap::kHold, 1.0, holdLane());
  tailed.play(8, 9);
  EXPECT_EQ(tailed.tap->type(), BBHTap::kHold);
}
