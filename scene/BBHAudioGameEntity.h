#pragma once
// An invisible entity that plays a sound of the theme at its fire time and leaves the tree once
// every playing of it has completed. A sound that could not be made is told once, when the entity
// is made; such an entity leaves at its fire time all the same.

#include <cstdint>

#include "platform/audio/SystemSounds.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "scene/BBHGameEntity.h"

class BBHAudioGameEntity : public BBHGameEntity {
  BOPBOP_CLASS(BBHAudioGameEntity, BBHGameEntity)

  // The sound of the file; its completions come on the current run loop in its common modes.
  BBHAudioGameEntity(const id& gameController, const Ref<NSURL>& audioFileURL);
  ~BBHAudioGameEntity() override;
  // The theme resource named "audio", fired at "fireTime" (absent: never); no other entity key.
  static Ref<BBHAudioGameEntity> create(id gameController, Ref<NSDictionary> settings);
  static Ref<BBHAudioGameEntity> createWithAudioFileURL(id gameController, Ref<NSURL> audioFileURL);

  // Plays the sound once more and asks to leave.
  void trigger() override;
  // While the sound plays, leaves only once it has completed.
  void removeFromParent() override;
  void soundCompleted();

  SystemSoundID soundHandle() const noexcept { return soundHandle_; }
  int8_t soundPlayingCount() const noexcept { return soundPlayingCount_; }
  bool removeUponCompletion() const noexcept { return removeUponCompletion_; }

 private:
  SystemSoundID soundHandle_ = 0;  // 0: no sound
  int8_t soundPlayingCount_ = 0;
  bool removeUponCompletion_ = false;
};
