/*
 * Runs note assignment through the player's setTaps, with a lane game behind it, and checks the
 * sorted list, the notes the lanes received and the log. Lanes are added before the notes are
 * given, because assignment looks only at the lanes present at that moment.
 */
#include "gameplay/BBHTapAssignment.h"

#include <gtest/gtest.h>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/LaneGame.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

// The pitch goes in as the attribute "note", which is what a lane's claimedNote is compared with;
// the default length of 0.1 s stays below the fixture's hold threshold.
Ref<BBHTap> note(int32_t pitch, double start, double duration = 0.1) {
  auto tap = makeRef<BBHTap>();
  tap->setStartTime(start);
  tap->setDuration(duration);
  tap->setAttributeForKey(NSNumber::numberWithInt(pitch), "note");
  return tap;
}

class BBHTapAssignmentTest : public ::testing::Test {
 protected:
  // With 0.2 s as the threshold, a note of 0.1 s stays plain and one of 0.5 s becomes a hold.
  void SetUp() override { controller->testGame().setTapAndHoldThresholdDuration(0.2); }
  void TearDown() override { controller->stopGame(); }

  Ref<BBHColumn> addLane(std::initializer_list<std::pair<Literal, Literal>> settings) {
    auto column = makeRef<BBHColumn>(id(controller), NSDictionary::dictionaryWithEntries(settings));
    player->addColumn(column);
    return column;
  }

  // Members are built in this order and destroyed in reverse: the virtual time outlasts the
  // controller, and the player needs the controller to exist.
  VirtualTimeScope time;
  Ref<LaneGameController> controller = LaneGameController::make();
  Ref<BBHGamePlayer> player = makeRef<BBHGamePlayer>(id(controller));
};

}  // namespace

TEST_F(BBHTapAssignmentTest, TheFirstClaimingLaneTakesEachNoteEarliestFirst) {
  const auto windowed = addLane({{"claimedNote", 60}, {"claimedNoteWindowStartTime", 1}, {"claimedNoteWindowDuration", 3},
                                 {"timeWindow", 3}});
  // Takes the same note number as the lane before it, so it receives only what that lane's window
  // turns away: the notes at 1, 3 and 4.
  const auto plain = addLane({{"claimedNote", 60}});
  const auto shake = addLane({{"claimedNote", 74}, {"claimedNoteTapType", 2}});
  const auto taps = NSMutableArray::array();
  for (const auto& tap : {note(60, 2), note(60, 1), note(60, 3), note(74, 2.5), note(61, 2), note(60, 4, 0.5)}) {
    taps->addObject(tap);
  }
  player->setTaps(taps);

  const Ref<NSMutableArray>& sorted = player->taps();
  ASSERT_EQ(sorted->count(), 6u);
  EXPECT_EQ(castRef<BBHTap>(sorted->objectAtIndex(0))->startTime(), 4.0);
  EXPECT_EQ(castRef<BBHTap>(sorted->objectAtIndex(5))->startTime(), 1.0);
  // The window is open at both ends: only the note at 2 is the windowed lane's.
  ASSERT_EQ(windowed->taps()->count(), 1u);
  const auto inWindow = castRef<BBHTap>(windowed->taps()->objectAtIndex(0));
  EXPECT_EQ(inWindow->startTime(), 2.0);
  EXPECT_EQ(inWindow->timeWindow(), 3.0);
  EXPECT_EQ(inWindow->parentColumn().get(), windowed.get());
  // The radius comes from the game, replacing the note's own 86.
  EXPECT_EQ(inWindow->touchRadius(), 90.0f);
  EXPECT_EQ(inWindow->mesh()->position().y, 415.0f);
  // Earliest first; the long note became a hold note.
  ASSERT_EQ(plain->taps()->count(), 3u);
  EXPECT_EQ(castRef<BBHTap>(plain->taps()->objectAtIndex(0))->startTime(), 1.0);
  EXPECT_EQ(castRef<BBHTap>(plain->taps()->objectAtIndex(2))->type(), BBHTap::kHold);
  EXPECT_EQ(castRef<BBHTap>(plain->taps()->objectAtIndex(0))->timeWindow(), 2.4);
  ASSERT_EQ(shake->taps()->count(), 1u);
  EXPECT_EQ(castRef<BBHTap>(shake->taps()->objectAtIndex(0))->type(), 2);
  // The note no lane claims keeps no lane but stays the player's.
  for (NSUInteger i = 0; i < sorted->count(); ++i) {
    const auto tap = castRef<BBHTap>(sorted->objectAtIndex(i));
    EXPECT_EQ(tap->index(), int32_t(i));
    if (tap->note() == 61) {
      EXPECT_FALSE(tap->parentColumn());
    }
  }
}

TEST_F(BBHTapAssignmentTest, NotesWithoutLanesAreLogged) {
  NSLogCapture log;
  // An empty list returns before the lanes are counted, so nothing is logged.
  player->setTaps(NSMutableArray::array());
  EXPECT_TRUE(log.lines().empty());
  const auto taps = NSMutableArray::array();
  taps->addObject(note(60, 1));
  player->setTaps(taps);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "Error setting up taps: no columns\n");
  EXPECT_EQ(player->taps()->count(), 1u);
}
