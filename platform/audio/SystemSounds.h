#pragma once
// Short sounds played over whatever else plays (the song): each file is decoded once, into memory,
// and shared by every sound made from it; any number play at once, mixed into one output of their
// own made like the song's (the sound card, or the virtual device that follows the virtual clock).
// A sound's completion is told on the run loop it was registered with, in the modes given; one
// that arrives after the sound was disposed reaches nobody.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioTypes.h"
#include "platform/foundation/NSRunLoop.h"

using SystemSoundID = uint32_t;
using SystemSoundCompletion = std::function<void(SystemSoundID)>;

// What every sound is mixed to.
inline constexpr double kSystemSoundSampleRate = 44100;
inline constexpr uint32_t kSystemSoundChannels = 2;

// A failure status (missing file, not audio, undecodable) and no sound, or OK and a fresh id.
AudioStatus AudioServicesCreateSystemSoundID(const std::string& path, SystemSoundID* sound);
// Replaces an earlier completion of the sound.
AudioStatus AudioServicesAddSystemSoundCompletion(SystemSoundID sound, const Ref<NSRunLoop>& runLoop,
                                                  std::string_view mode, SystemSoundCompletion completion);
void AudioServicesRemoveSystemSoundCompletion(SystemSoundID sound);
// Starts one more playing of the sound from its beginning; unknown ids are ignored.
void AudioServicesPlaySystemSound(SystemSoundID sound);
// Stops its playings; their completions are not told.
AudioStatus AudioServicesDisposeSystemSoundID(SystemSoundID sound);

// The decoded frames the sound plays (interleaved at the rate and channels above); nil when the
// id is unknown. Sounds of one file answer the same frames.
std::shared_ptr<const std::vector<float>> systemSoundFrames(SystemSoundID sound);
