// The audio entity on the virtual output: its sound is heard from its fire time, it leaves the
// tree once the sound has completed on the main loop, and what cannot be played still leaves.

#include "scene/BBHAudioGameEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "scene/BBHResourceLocator.h"

namespace {

// Finds sounds in a map filled by the test; a name not in the map gives nil, like a theme that
// lacks the resource.
class FolderLocator : public BBHResourceLocator {
 public:
  Ref<NSString> pathForResource(const Ref<NSString>& name) override {
    const auto found = files.find(name->utf8());
    return found == files.end() ? nullptr : NSString::stringWithUTF8String(found->second);
  }
  std::map<std::string, std::string> files;
};

class BBHAudioGameEntityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = audio_test::freshFolder();
    clap_ = audio_test::makeSong(folder_, 0.3, 660, "clap.m4a");
    // This file exists but holds one repeated byte, so the lookup succeeds and making the sound is
    // what fails.
    std::ofstream(folder_ / "broken.m4a", std::ios::binary) << std::string(3000, '\x33');
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  void SetUp() override {
    ASSERT_FALSE(clap_.empty());
    locator_.files = {{"clap", clap_.string()}, {"broken", (folder_ / "broken.m4a").string()}};
    BBHResourceLocator::setShared(&locator_);
    // Collects every sample put out and the virtual time of the latest block, from which a test
    // can work out when the sound began.
    AudioOutput::shared().useVirtualDevice(nullptr, [this](const float* samples, size_t count) {
      heard_.insert(heard_.end(), samples, samples + count);
      lastHeardAt_ = time_.elapsed();
    });
    // Takes the place of the frame loop: thirty updates a second of virtual time, which let the
    // entities reach their fire times.
    heartbeat_ = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1.0 / 30, true, [this](NSTimer*) {
      root_->updateWithTimeDeltaTime(time_.elapsed(), 1.0 / 30);
    });
  }
  void TearDown() override {
    // The timer's block and the output's callback both capture this fixture, so each is stopped or
    // replaced before it is destroyed.
    heartbeat_->invalidate();
    root_->removeAllChildren();
    root_->cullDeadChildren();
    AudioOutput::shared().useVirtualDevice(nullptr);
    // The shared locator points at a member of this fixture and must not outlive it.
    BBHResourceLocator::setShared(nullptr);
  }

  Ref<BBHAudioGameEntity> add(const char* audio, double fireTime) {
    auto entity = BBHAudioGameEntity::create(
        nullptr, NSDictionary::dictionaryWithEntries({{"audio", audio}, {"fireTime", fireTime}}));
    root_->addChild(entity);
    return entity;
  }
  bool inTree(const Ref<BBHAudioGameEntity>& entity) const { return entity->parent().get() == root_.get(); }

  static inline std::filesystem::path folder_, clap_;
  // Declared ahead of the root and the timer, so it is made before them and destroyed after them.
  VirtualTimeScope time_;
  FolderLocator locator_;
  Ref<BBHGameEntity> root_ = makeRef<BBHGameEntity>();
  Ref<NSTimer> heartbeat_;
  std::vector<float> heard_;
  double lastHeardAt_ = 0;
};

TEST_F(BBHAudioGameEntityTest, SoundIsHeardFromItsFireTimeAndTheEntityLeavesWhenItCompletes) {
  const auto entity = add("clap", 0.5);
  time_.runFor(0.45);
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(entity->fireTime(), 0.5);
  // Runs to 0.55, past the first heartbeat after the fire time. The entity has been triggered and
  // has asked to leave, but its one playing holds it in the tree.
  time_.runFor(0.1);
  EXPECT_EQ(entity->soundPlayingCount(), 1);
  EXPECT_TRUE(entity->removeUponCompletion());
  EXPECT_TRUE(inTree(entity)) << "stays while the sound plays";

  time_.runFor(0.5);
  EXPECT_EQ(entity->soundPlayingCount(), 0);
  EXPECT_FALSE(entity->parent());
  // The handle is still valid after the entity left the tree, because the local reference keeps it
  // alive and its destructor disposes of the sound.
  const auto frames = systemSoundFrames(entity->soundHandle());
  ASSERT_TRUE(frames);
  ASSERT_GE(heard_.size(), frames->size());
  // The output started at the heartbeat that fired the entity, the first after 0.5 s.
  const double startedAt = lastHeardAt_ - double(heard_.size() / kSystemSoundChannels) / kSystemSoundSampleRate;
  EXPECT_NEAR(startedAt, 0.5, 1.0 / 30 + 0.001);
  float loudest = 0;
  // Looks at the first 0.1 s only; the factor 2 covers both channels. This shows real sound at the
  // beginning and not silence.
  for (size_t i = 0; i < size_t(0.1 * kSystemSoundSampleRate) * 2; ++i) loudest = std::max(loudest, std::fabs(heard_[i]));
  EXPECT_GT(loudest, 0.05f);
}

TEST_F(BBHAudioGameEntityTest, EntitiesOfOneSoundShareItsDecode) {
  const auto first = add("clap", 10), second = add("clap", 10);
  // Each entity has its own handle, yet both handles lead to the same decoded frames, compared by
  // pointer.
  ASSERT_NE(first->soundHandle(), second->soundHandle());
  EXPECT_EQ(systemSoundFrames(first->soundHandle()).get(), systemSoundFrames(second->soundHandle()).get());
}

TEST_F(BBHAudioGameEntityTest, SoundThatCannotBeMadeIsToldOnceAndTheEntityStillLeaves) {
  // "broken" fails when the sound is made and "missing" at the lookup. Each way must log exactly
  // one line, so the constructor stays silent when it gets no file.
  for (const char* name : {"broken", "missing"}) {
    SCOPED_TRACE(name);
    NSLogCapture log;
    // Counted from the current time, since the second pass begins after the first has already run
    // for 0.5 s.
    const auto entity = add(name, time_.elapsed() + 0.2);
    time_.runFor(0.5);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(entity->soundHandle(), 0u);
    EXPECT_FALSE(entity->parent());
  }
}

TEST_F(BBHAudioGameEntityTest, CompletionAfterTheEntityIsGoneReachesNothing) {
  Weak<BBHAudioGameEntity> gone;
  {
    auto entity = BBHAudioGameEntity::createWithAudioFileURL(nullptr, NSURL::fileURLWithPath(clap_.string()));
    gone = entity;
    // The entity was never in a tree, so the local reference is its only owner. Leaving the scope
    // destroys it while its sound is still playing.
    entity->trigger();
  }
  // Fails if the registered completion held a strong reference, as that would keep the entity
  // alive.
  EXPECT_FALSE(gone.lock());
  time_.runFor(1.0);
  // The next sound still plays and completes.
  const auto entity = add("clap", time_.elapsed() + 0.1);
  time_.runFor(1.0);
  EXPECT_FALSE(entity->parent());
}

}  // namespace
