// The bundled theme's lanes with the bundled song's notes, drawn on the headless context.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/BundledSong.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/ui/UIScreen.h"
#include "scene/BBHRenderer.h"
#include "songs/BBHThemeCenter.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

// Each test gets a one-player game at difficulty level 2, built on a headless context that no
// window needs. SetUp makes the context, the renderer and the view's frame before the game, and
// the lanes are then read from the game's first player.
class BundledThemeLanesTest : public SongPackageFixture {
 protected:
  void SetUp() override {
    SongPackageFixture::SetUp();
    // In place before the track and the game are created below, so an instrument made during
    // either step already goes through this maker.
    BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack);
    const std::filesystem::path song = copyBundledSongWithoutAudio(useSourceResourcesAsBundle(), documentsTracks());
    context = GLHeadlessContext::create();
    // A failed assertion leaves SetUp at once; GoogleTest then skips the test body but still calls
    // TearDown.
    ASSERT_TRUE(context);
    renderer = makeRef<BBHRenderer>(context, makeRef<GLLayer>());
    renderer->recreateFramebuffer();
    controller->view()->setFrame(UIScreen::mainScreen()->bounds());
    controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries(
        {{kBBHGameTrack, BBHTrack::createWithContentsOfDirectory(song.string())},
         {kBBHGameDifficultyLevel, 2},
         {kBBHGameNumberOfPlayers, 1}}));
  }
  void TearDown() override {
    // The game goes first, while the shaders, the renderer and the theme centers it was set up
    // with still exist. The base fixture goes last, the reverse of SetUp.
    controller->teardownGame();
    BBHShader::clearNamedShaders();
    renderer = nullptr;
    BBHThemeCenter::resetSharedCenters();
    SongPackageFixture::TearDown();
  }

  BBHGame& game() { return *controller->game(); }
  // Reads the first player's columns afresh on each call and returns strong references, so a loop
  // over the result keeps its lanes alive.
  std::vector<Ref<BBHColumn>> lanes() {
    std::vector<Ref<BBHColumn>> found;
    const auto& player = static_cast<BBHGamePlayer&>(*game().players()->objectAtIndex(0));
    for (const id& object : *player.columns()) found.push_back(castRef<BBHColumn>(object));
    return found;
  }
  // The frame at `time` with or without the lanes.
  GLFrame frame(double time, bool withLanes) {
    renderer->beginFrame();
    renderer->setFrameTime(time);
    if (withLanes) {
      for (const auto& lane : lanes()) lane->drawWithRenderer(renderer.get());
    }
    renderer->endFrame();
    // Read after endFrame, because the pixels come from the presented frame.
    return context->readPresentedFrame();
  }

  // Declared first, so it is constructed before the controller and destroyed after it.
  VirtualTimeScope time;
  Ref<GLHeadlessContext> context;
  Ref<BBHRenderer> renderer;
  Ref<BBHGameController> controller = makeRef<BBHGameController>();
};

// Finds the queue by shader identity, not by name. A shader without a queue counts as 0, the same
// as an empty queue.
size_t meshesQueuedFor(const BBHRenderer& renderer, const BBHShader* shader) {
  for (const auto& queue : renderer.shaderQueues()) {
    if (queue->shader().get() == shader) return queue->meshes().size();
  }
  return 0;
}

}  // namespace

TEST_F(BundledThemeLanesTest, LanesDrawTheirPlainNotesInOneSubmissionAndBonusNotesAndTailsOnTheirOwn) {
  ASSERT_EQ(lanes().size(), 4u);
  size_t assigned = 0;
  for (const auto& lane : lanes()) assigned += lane->taps()->count();
  ASSERT_GT(assigned, 20u);
  // Nearly every plain note becomes a bonus note, drawn with its own shader.
  static_cast<BBHGamePlayer&>(*game().players()->objectAtIndex(0)).setBonusTapLikelihood(1.0f);

  // Frames until the lanes hold notes on screen.
  double t = 0;
  auto onScreen = [&] {
    size_t notes = 0;
    for (const auto& lane : lanes()) {
      // A child that is not a BBHTap casts to null and adds 0; a visible note adds 1.
      for (const auto& child : lane->children()) notes += dynamic_cast<BBHTap*>(child.get()) && child->visible();
    }
    return notes;
  };
  // Stops at six visible notes or after about 1800 steps of 1/30 second, so a song that shows too
  // few notes fails the assertion below and does not hang.
  while (onScreen() < 6 && t < 60) {
    t += 1.0 / 30;
    game().updateWithTimeDeltaTime(t, 1.0 / 30);
  }
  ASSERT_GE(onScreen(), 6u) << "at " << t;

  size_t bonusNotes = 0, tails = 0;
  for (const auto& lane : lanes()) {
    // Each lane gets a frame of its own, so that lanes sharing a shader do not add up in one
    // queue.
    renderer->beginFrame();
    renderer->setFrameTime(t);
    // What each lane must cost: one batch of its plain notes, one submission per note with
    // a shader of its own (bonus notes) and one per hold note's tail.
    std::map<const BBHShader*, size_t> expected;
    size_t plain = 0;
    for (const auto& child : lane->children()) {
      const auto* tap = dynamic_cast<BBHTap*>(child.get());
      if (!tap) continue;
      // A shader other than the lane's own keeps the note out of the batch. It costs a submission
      // only while the note is visible, not popped and has a shader at all.
      if (tap->shader() != lane->tapShader()) {
        if (tap->visible() && !tap->popped() && tap->shader()) ++expected[tap->shader().get()];
        bonusNotes += tap->bonusMultiplier() > 1;
      } else {
        // A held note is left out of the batch count, though its tail is still expected below.
        plain += tap->visible() && !tap->popped() && !tap->held();
        if (tap->type() == BBHTap::kHold && lane->tapHoldShader()) {
          ++expected[lane->tapHoldShader().get()];
          ++tails;
        }
      }
    }
    // Expected even when the lane has no plain note to show: the batch is submitted once whatever
    // its size.
    ++expected[lane->tapShader().get()];
    lane->drawWithRenderer(renderer.get());
    for (const auto& [shader, count] : expected) {
      EXPECT_EQ(meshesQueuedFor(*renderer, shader), count) << "lane " << lane->columnId();
    }
    // Each plain note is a quad of two triangles, so five notes make 10. This catches a wrong
    // batch content that the submission count alone would miss.
    EXPECT_EQ(lane->tapMesh()->triangleCount(), int32_t(2 * plain)) << "lane " << lane->columnId();
    renderer->endFrame();
  }
  EXPECT_GT(bonusNotes, 0u);

  // The notes show: the frame differs from the same frame without the lanes where a note is.
  const GLFrame with = frame(t, true), without = frame(t, false);
  bool differs = false;
  for (const auto& lane : lanes()) {
    for (const auto& child : lane->children()) {
      const auto* tap = dynamic_cast<BBHTap*>(child.get());
      // Faint notes are passed over, since they may hardly change the pixel beneath them.
      if (!tap || !tap->visible() || tap->mesh()->alpha() < 0.5f) continue;
      const vec3_s at = tap->mesh()->position();
      // Keeps the pixel read inside 320 by 480: x = 319.6 truncates to column 319, while 320 is
      // already outside.
      if (at.x < 0 || at.x >= 320 || at.y < 0 || at.y >= 480) continue;
      const uint8_t* a = with.pixel(int32_t(at.x), int32_t(at.y));
      const uint8_t* b = without.pixel(int32_t(at.x), int32_t(at.y));
      // One changed colour channel at one note's position is enough; the alpha byte is not
      // compared.
      differs = differs || a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  }
  EXPECT_TRUE(differs);
}

TEST_F(BundledThemeLanesTest, HitsInEveryLaneShowTheirFeedbackWithoutComplaint) {
  ASSERT_EQ(lanes().size(), 4u);
  auto& player = static_cast<BBHGamePlayer&>(*game().players()->objectAtIndex(0));
  const Ref<BBHGameEntity> columns = game().childAtPath("Game/Columns");
  const Ref<BBHGameEntity> foreground = game().childAtPath("screen_intro/Foreground");
  // Ends the test here if either path finds nothing, before the layers are dereferenced in the
  // loop.
  ASSERT_TRUE(columns && foreground);
  struct Variant {
    const char* name;
    bool quasar;
  };
  for (const Variant& variant : {Variant{"default", false}, Variant{"8x bursts", true}}) {
    SCOPED_TRACE(variant.name);
    game().setUseQuasarFeedback(variant.quasar);
    for (const auto& lane : lanes()) {
      SCOPED_TRACE(lane->claimedNote());
      ASSERT_GT(lane->taps()->count(), 0u);
      // The reference keeps the note alive through the hit, even if the player drops it from its
      // lists.
      const auto tap = castRef<BBHTap>(lane->taps()->objectAtIndex(0));
      // Growth is measured from here because earlier hits may have left children in both layers.
      const size_t splashes = columns->children().size(), bursts = foreground->children().size();
      NSLogCapture log;
      // 0.02 seconds is under the 0.05 limit in hitGradeOfMargin, so this margin grades as
      // perfect.
      player.tapWasHitWithMargin(tap.get(), 0.02f);
      EXPECT_EQ(log.lines(), std::vector<std::string>{});
      // The default variant splashes in the lanes' layer, the themed one bursts in the foreground.
      columns->attachNewChildren();
      // Both layers attach their pending children first, so that what the hit made is included in
      // the sizes compared below.
      foreground->attachNewChildren();
      // Comparing with the flag checks both directions: the expected layer must grow and the other
      // must not.
      EXPECT_EQ(columns->children().size() > splashes, !variant.quasar);
      EXPECT_EQ(foreground->children().size() > bursts, variant.quasar);
    }
  }
}
