// The challenge meter: the lead and the needle, the names and the scores under them.

#include "gameplay/BBHChallengeMeter.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/CallSite.h"
#include "scene/testing/RendererFixture.h"

namespace {

// The meters here share one layout that the expected numbers rest on: a bar of 320 by 32 centred
// at (160, 92) and a span of 120, so the needle travels x from 100 to 220, or y from 32 to 152 in
// vertical mode.
class ChallengeMeterTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // Registered before any meter is made, because the constructor looks its shaders up by name.
    // The bar's sort order of 100 is what the names' 101 is derived from.
    BBHShader::registerShaderForName(shader("bar", 100), "test_bar"_ns);
    BBHShader::registerShaderForName(shader("needle", 101), "test_needle"_ns);
  }
  void TearDown() override {
    // The names are registered for the whole class of shaders, not for one fixture, so they would
    // otherwise carry over into the next test.
    BBHShader::clearNamedShaders();
    RendererFixture::TearDown();
  }
  // The position given here shows only in a meter without names; setPlayerNames replaces it.
  static Ref<NSDictionary> scoreAt(float x) {
    return NSDictionary::dictionaryWithEntries(
        {{"position", NSArray::arrayWithObjects({x, 200, 0})}, {"size", NSArray::arrayWithObjects({14, 16})}, {"generateTexture", true}});
  }
  Ref<BBHChallengeMeter> meter(bool vertical = false, bool names = true) {
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey("test_bar"_ns, "backgroundShader");
    settings->setObjectForKey(NSArray::arrayWithObjects({320, 32}), "backgroundSize");
    settings->setObjectForKey(NSArray::arrayWithObjects({160, 92, 0}), "backgroundPosition");
    settings->setObjectForKey("test_needle"_ns, "needleShader");
    settings->setObjectForKey(NSArray::arrayWithObjects({16, 32}), "needleSize");
    settings->setObjectForKey(NSNumber::numberWithInt(120), "needleSpan");
    settings->setObjectForKey(NSArray::arrayWithObjects({scoreAt(60), scoreAt(260)}), "scoreDisplays");
    if (vertical) settings->setObjectForKey(NSNumber::numberWithBool(true), "verticalMode");
    // The value 0 is enough to turn the names off, since the constructor asks only whether the key
    // is there.
    if (!names) settings->setObjectForKey(NSNumber::numberWithInt(0), "noPlayerNames");
    return makeRef<BBHChallengeMeter>(nullptr, settings);
  }
  // Frames until the needle stops moving.
  static int framesToSettle(BBHChallengeMeter& shown) {
    // The result is the index of the first frame without a move, which equals the number of steps
    // taken. The limit turns a needle that never rests into -1 instead of an endless loop.
    for (int frame = 0; frame < 1000; ++frame) {
      const vec3_s before = shown.needleMesh()->position();
      shown.updateWithTimeDeltaTime(frame / 30.0, 1 / 30.0);
      const vec3_s after = shown.needleMesh()->position();
      if (before.x == after.x && before.y == after.y) return frame;
    }
    return -1;
  }
};

TEST_F(ChallengeMeterTest, LeadSetsTheNeedleTarget) {
  const auto shown = meter();
  EXPECT_EQ(shown->needleTargetXPosition(), 160);
  // Each target is 160 + 60 · lead / 30000, the lead held to one full span either way: 1000 -
  // 100000 = -99000 would be -3.3 and is held to -1, giving 100.
  const struct {
    int32_t first, second;
    float target;
  } cases[] = {
      {0, 30000, 160 + 60},   {0, 15000, 160 + 30},          {15000, 0, 160 - 30},
      {0, 45000, 160 + 60},   {100000, 1000, 160 - 60},      {5000, 5000, 160},
      // The difference of the extremes does not wrap round.
      {INT_MIN, INT_MAX, 160 + 60}, {INT_MAX, INT_MIN, 160 - 60},
  };
  // Calls through the registered selector, so the registration is tested along with the method.
  static CallSite<void(int32_t, int32_t)> updateScore("updateScore:forPlayer:");
  for (const auto& c : cases) {
    // After this first call the lead still mixes in the second score of the row before, so the
    // target is checked only once both are set.
    updateScore(shown.get(), c.first, 0);
    updateScore(shown.get(), c.second, 1);
    EXPECT_FLOAT_EQ(shown->needleTargetXPosition(), c.target) << c.first << " " << c.second;
    EXPECT_EQ(shown->player1ScoreDisplay()->number(), c.first);
    EXPECT_EQ(shown->player2ScoreDisplay()->number(), c.second);
  }
  shown->updateScoreForPlayer(99, 2);  // no third player
  // Still the first score of the last row: the call for player 2 changed nothing.
  EXPECT_EQ(shown->scoreForPlayer(0), INT_MAX);
  shown->setWinningness(-7);
  EXPECT_EQ(shown->winningness(), -1);
}

TEST_F(ChallengeMeterTest, NeedleMovesAPointAFrame) {
  const auto shown = meter();
  shown->updateScoreForPlayer(0, 0);
  shown->setWinningness(100.0f / 60);  // pinned: 60 points away
  // The needle steps while it is more than a point away, so it rests at 219 after 59 steps, not at
  // 220 after 60.
  EXPECT_EQ(framesToSettle(*shown), 59);
  EXPECT_NEAR(shown->needleMesh()->position().x, 220, 1);

  // A target 100 points away takes about 100 frames.
  const auto vertical = meter(true);
  // Four points left of the bar's centre at 160, and it must stay there while the needle moves
  // along y.
  EXPECT_EQ(vertical->needleMesh()->position().x, 156);
  vertical->setWinningness(-1);
  EXPECT_EQ(vertical->needleTargetXPosition(), 92 - 60);
  EXPECT_EQ(framesToSettle(*vertical), 59);
  EXPECT_EQ(vertical->needleMesh()->position().x, 156);
  // 100 / 60 - 1 is about 0.667, so the target is 92 + 40 = 132. The needle rests at 33, one short
  // of the last target, which leaves 99 points and about 98 steps; the range below allows for
  // float rounding.
  vertical->setWinningness(100.0f / 60 - 1);  // 100 points down from -60
  const int frames = framesToSettle(*vertical);
  EXPECT_GE(frames, 98);
  EXPECT_LE(frames, 100);
  EXPECT_NEAR(vertical->needleMesh()->position().y, 92 + 40, 1);
}

TEST_F(ChallengeMeterTest, NamesSitOverTheBarWithTheirScoresBelow) {
  const auto shown = meter();
  // Room per name: (320 - 120) / 2 - 10 = 90; the line is 8 points above the bar.
  ASSERT_TRUE(shown->player1NameMesh());
  // Half the room of 90, as the name is centred in it.
  EXPECT_EQ(shown->player1NameMesh()->position().x, 45);
  EXPECT_EQ(shown->player1NameMesh()->position().y, 84);
  EXPECT_EQ(shown->player2NameMesh()->position().x, 320 - 45 - 5);
  EXPECT_GT(shown->player1NameMesh()->size().x, 10);  // "You"
  EXPECT_GT(shown->player2NameMesh()->size().x, shown->player1NameMesh()->size().x);  // "Challenger"
  EXPECT_LE(shown->player2NameMesh()->size().x, 90);
  EXPECT_EQ(shown->player1ScoreDisplay()->position().x, 45);
  EXPECT_EQ(shown->player1ScoreDisplay()->position().y, 84 + 18);
  EXPECT_EQ(shown->player2ScoreDisplay()->position().x, 270);
  for (const BBHShader* labelled : {shown->player1NameShader().get(), shown->player2NameShader().get(),
                                    shown->player1ScoreDisplay()->shader().get(), shown->player2ScoreDisplay()->shader().get()}) {
    ASSERT_TRUE(labelled);
    // One above the bar's 100, for the score displays as well as the names.
    EXPECT_EQ(labelled->sortOrder(), 101);
  }
  // A very long name is cut to its room.
  shown->setPlayerNames(NSArray::arrayWithObjects({"A friend with an exceedingly long name", "Me"}));
  EXPECT_LE(shown->player1NameMesh()->size().x, 90);

  const auto plain = meter(false, false);
  EXPECT_FALSE(plain->player1NameMesh());
  EXPECT_FALSE(plain->player2NameShader());
  // Without names nothing moves the score displays or raises their sort order, so the settings'
  // positions and 100 remain.
  EXPECT_EQ(plain->player1ScoreDisplay()->position().x, 60);
  EXPECT_EQ(plain->player2ScoreDisplay()->position().y, 200);
  EXPECT_EQ(plain->player2ScoreDisplay()->shader()->sortOrder(), 100);
}

TEST_F(ChallengeMeterTest, DrawsBarNeedleNamesThenScores) {
  const auto shown = meter();
  shown->updateScoreForPlayer(1200, 0);
  shown->setBackgroundColorFromArray(NSArray::arrayWithObjects({1, 0, 0}));
  // Read before any draw: the setter itself must bring the vertices up to date.
  EXPECT_EQ(shown->backgroundMesh()->verts()[0].color.r, 255);
  EXPECT_EQ(shown->backgroundMesh()->verts()[0].color.g, 0);
  // A black bar, so that only the names and scores leave white ink beside the needle.
  shown->setBackgroundColorFromArray(NSArray::arrayWithObjects({0, 0, 0}));
  shown->setRotation({0, 0, 90});
  renderer->beginFrame();
  shown->drawWithRenderer(renderer.get());
  renderer->endFrame();
  // Only the bar and the needle, whose shaders come from the fixture, appear in the log, so the
  // names and scores are looked for as pixels below.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (DrawRecord{"bar", shown->backgroundMesh().get()}));
  EXPECT_EQ(log[1], (DrawRecord{"needle", shown->needleMesh().get()}));
  // The meter's rotation reaches the needle's mesh only through the draw.
  EXPECT_EQ(shown->needleMesh()->rot().z, 90);
  // The names and the first score are drawn too: white ink left and right over the bar.
  const GLFrame frame = context->readPresentedFrame();
  int ink = 0;
  // This area holds the first name, centred at (45, 84), and the first score at (45, 102). The
  // needle at x = 160 lies outside it and the black bar stays under the threshold, so whatever is
  // counted is text.
  for (int y = 70; y < 110; ++y) {
    for (int x = 0; x < 100; ++x) ink += frame.pixel(x, y)[0] > 128;
  }
  EXPECT_GT(ink, 40);
}

}  // namespace
