/*
 * Plays a system sound and keeps its entity in the tree until the sound has ended. The constructor
 * makes the sound and registers a completion; trigger() counts a playing, starts it and asks to
 * leave; removeFromParent() only notes the request while the count is above zero; soundCompleted()
 * counts down and carries it out. Without a sound the count stays zero, so trigger() removes the
 * entity at once.
 */
#include "scene/BBHAudioGameEntity.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/SettingsList.h"
#include "platform/runtime/ClassBuilder.h"
#include "scene/BBHResourceLocator.h"

BBHAudioGameEntity::BBHAudioGameEntity(const id& gameController, const Ref<NSURL>& audioFileURL)
    : BBHGameEntity(gameController) {
  const Ref<NSString> path = audioFileURL ? audioFileURL->path() : nullptr;
  // Without a file the maker has already said why.
  if (!path) return;
  if (const AudioStatus status = AudioServicesCreateSystemSoundID(path->utf8(), &soundHandle_);
      status != kAudioStatusOK) {
    NSLog("BBHAudioGameEntity: no sound from %@ (status %d), nothing will play", path, status);
    // Zero is what trigger() and the destructor test, so after a failure there is nothing to play
    // or dispose of.
    soundHandle_ = 0;
    return;
  }
  // Held weakly: a completion that comes after the entity is gone reaches nothing.
  const Weak<BBHAudioGameEntity> entity(this);
  AudioServicesAddSystemSoundCompletion(soundHandle_, NSRunLoop::currentRunLoop(), NSRunLoopCommonModes,
                                        [entity](SystemSoundID) {
                                          if (const Ref<BBHAudioGameEntity> alive = entity.lock()) alive->soundCompleted();
                                        });
}

BBHAudioGameEntity::~BBHAudioGameEntity() {
  if (soundHandle_ != 0) AudioServicesDisposeSystemSoundID(soundHandle_);
}

Ref<BBHAudioGameEntity> BBHAudioGameEntity::create(id gameController, Ref<NSDictionary> settings) {
  const auto name = settings ? castRef<NSString>(settings->objectForKey("audio")) : nullptr;
  const Ref<NSString> path = name ? BBHResourceLocator::shared().pathForResource(name) : nullptr;
  if (name && !path) NSLog("BBHAudioGameEntity: the theme has no sound %@, nothing will play", name);
  // A nil URL makes the constructor return early with handle 0, so the entity is still made and
  // can still fire and leave.
  auto entity = makeRef<BBHAudioGameEntity>(gameController, path ? NSURL::fileURLWithPath(path->utf8()) : nullptr);
  const auto fireTime = settingsNumber(settings.get(), "fireTime");
  // Set in either case, so settings without a "fireTime" give kNever rather than the base class's
  // own default.
  entity->setFireTime(fireTime ? fireTime->doubleValue() : kNever);
  return entity;
}

Ref<BBHAudioGameEntity> BBHAudioGameEntity::createWithAudioFileURL(id gameController, Ref<NSURL> audioFileURL) {
  return makeRef<BBHAudioGameEntity>(gameController, audioFileURL);
}

void BBHAudioGameEntity::trigger() {
  // Without a sound no completion would ever come to let the entity go.
  if (soundHandle_ != 0) {
    // Must come before removeFromParent() below, which would otherwise see a count of zero and
    // leave before the sound is heard.
    ++soundPlayingCount_;
    AudioServicesPlaySystemSound(soundHandle_);
  }
  removeFromParent();
}

void BBHAudioGameEntity::removeFromParent() {
  if (soundPlayingCount_ > 0) {
    removeUponCompletion_ = true;
    return;
  }
  BBHGameEntity::removeFromParent();
}

void BBHAudioGameEntity::soundCompleted() {
  --soundPlayingCount_;
  // With two playings under way, the first completion leaves a count of 1 and the entity stays;
  // the second brings it to 0 and removes it. If nobody asked to leave, it stays in the tree.
  if (removeUponCompletion_ && soundPlayingCount_ <= 0) removeFromParent();
}

BOPBOP_REGISTER(BBHAudioGameEntity) {
  using A = BBHAudioGameEntity;
  cls.classMethod<&A::create>("initWithGame:settings:");
  cls.classMethod<&A::createWithAudioFileURL>("initWithGame:audioFileURL:");
  cls.property<&A::soundHandle>("soundHandle");
  cls.property<&A::soundPlayingCount>("soundPlayingCount");
  cls.property<&A::removeUponCompletion>("removeUponCompletion");
  cls.method<&A::soundCompleted>("soundCompleted");
}
