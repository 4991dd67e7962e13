// System sounds: decoding a file once · the mixer (its sounds, voices and output) · the calls.

#include "platform/audio/SystemSounds.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioOutput.h"

namespace {

using Frames = std::shared_ptr<const std::vector<float>>;

// ---- decoding a file once ----------------------------------------------------------------------

AudioStatus decodeFile(const std::string& path, std::vector<float>& pcm) {
  std::unique_ptr<AudioFile> file;
  AudioStatus status = AudioFile::open(path, file);
  if (status != kAudioStatusOK) return status;
  uint32_t cookieSize = 0;
  std::vector<uint8_t> cookie;
  if (file->getPropertyInfo(kAudioFilePropertyMagicCookieData, &cookieSize, nullptr) == kAudioStatusOK &&
      cookieSize > 0) {
    // A file without a cookie decodes with an empty one. A failed read ends the same way: after
    // clear() the last resize takes min(0, cookieSize) and stays empty, while a read that returns
    // fewer bytes than announced is trimmed.
    cookie.resize(cookieSize);
    if (file->getProperty(kAudioFilePropertyMagicCookieData, &cookieSize, cookie.data()) != kAudioStatusOK) {
      cookie.clear();
    }
    cookie.resize(std::min<size_t>(cookie.size(), cookieSize));
  }
  std::unique_ptr<AudioDecoder> decoder;
  status = AudioDecoder::create(file->format(), cookie, decoder, kSystemSoundSampleRate, kSystemSoundChannels);
  if (status != kAudioStatusOK) return status;
  uint32_t largest = 0, size = sizeof largest;
  if (file->getProperty(kAudioFilePropertyMaximumPacketSize, &size, &largest) != kAudioStatusOK) return kAudioStatusInvalidFile;
  std::vector<uint8_t> packet(largest);
  for (int64_t i = 0; i < file->packetCount(); ++i) {
    // Both go in as limits and come back as what was read, so they are set afresh for each packet;
    // otherwise a small packet would shrink the room offered to the next.
    uint32_t bytes = largest, count = 1;
    status = file->readPacketData(i, &bytes, nullptr, &count, packet.data());
    if (status != kAudioStatusOK) return status;
    if (count == 0) break;
    status = decoder->decodePacket(packet.data(), bytes, pcm);
    if (status != kAudioStatusOK) return status;
  }
  return pcm.empty() ? kAudioStatusDecodeFailed : kAudioStatusOK;
}

// ---- the mixer ---------------------------------------------------------------------------------

// Sounds, completions and voices are shared with the output's thread under mutex_; the output
// itself and the catch-up timer belong to the thread that plays (the main one).
class SystemSoundMixer final : public AudioRenderSource {
 public:
  static SystemSoundMixer& shared() {
    static SystemSoundMixer mixer;
    return mixer;
  }

  AudioStatus create(const std::string& path, SystemSoundID* sound) {
    if (!sound) return kAudioStatusParameter;
    AudioStatus status = kAudioStatusOK;
    // Decoding comes before mutex_ is taken, so a slow file does not hold up render() on the
    // output's thread. On failure status holds the reason and no id is used up.
    Frames frames = decodedOnce(path, status);
    if (!frames) return status;
    std::lock_guard<std::mutex> lock(mutex_);
    *sound = nextID_++;
    sounds_[*sound] = Sound{std::move(frames), {}};
    return kAudioStatusOK;
  }

  // Also serves removal: a null runLoop is stored as is, and noteCompletion() reads it as no
  // completion. The stored record's own sound field stays 0, since the id is filled in when a
  // voice ends.
  AudioStatus setCompletion(SystemSoundID sound, Ref<NSRunLoop> runLoop, std::string mode,
                            SystemSoundCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sounds_.find(sound);
    if (found == sounds_.end()) return kAudioStatusParameter;
    found->second.completion = {std::move(runLoop), std::move(mode), std::move(completion)};
    return kAudioStatusOK;
  }

  AudioStatus dispose(SystemSoundID sound) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (sounds_.erase(sound) == 0) return kAudioStatusParameter;
      voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.sound == sound; }),
                    voices_.end());
    }
    // The block above ends first because silent() locks mutex_ again, and it is not recursive.
    // Closing the device under it could also hang, as the close may wait for a render() that wants
    // the same lock.
    closeDeviceWhenSilent();
    return kAudioStatusOK;
  }

  Frames framesOf(SystemSoundID sound) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sounds_.find(sound);
    return found == sounds_.end() ? nullptr : found->second.frames;
  }

  void play(SystemSoundID sound) {
    Frames frames = framesOf(sound);
    if (!frames) return;
    if (!device_ && !openDevice()) {
      // Nothing can be heard; a player waiting for the end must not wait forever.
      std::vector<Completion> now;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        noteCompletion(sound, now);
      }
      post(now);
      return;
    }
    // What was due before this call must not hear the new voice.
    device_->catchUp();
    {
      // Taken only after catchUp(), which can run render() and so needs mutex_ free.
      std::lock_guard<std::mutex> lock(mutex_);
      voices_.push_back({sound, std::move(frames), 0});
    }
    scheduleCatchUp();
  }

  // Adds the voices into silence, then drops those that reached their end. For 1024 frames samples
  // is 2048; a voice of 5000 samples at next 4096 adds its last 904, leaves the rest of the block
  // as it was, and is erased with its completion noted.
  void render(float* out, uint32_t frames, bool) override {
    const size_t samples = size_t(frames) * kSystemSoundChannels;
    std::fill(out, out + samples, 0.0f);
    std::vector<Completion> finished;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Voice& voice : voices_) {
        const size_t count = std::min(samples, voice.frames->size() - voice.next);
        const float* from = voice.frames->data() + voice.next;
        for (size_t i = 0; i < count; ++i) out[i] += from[i];
        voice.next += count;
      }
      for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->next < it->frames->size()) {
          ++it;
          continue;
        }
        noteCompletion(it->sound, finished);
        it = voices_.erase(it);
      }
    }
    // Voices are summed unbounded: two at 0.7 give 1.4, which is held to 1.0 here. Clamping after
    // the whole sum lets opposite signs cancel first.
    for (float* sample = out; sample < out + samples; ++sample) *sample = std::clamp(*sample, -1.0f, 1.0f);
    post(finished);
  }

 private:
  // Used in two shapes: stored in a Sound it holds the function and no id, and as a target for
  // post() it holds the id and no function.
  struct Completion {
    Ref<NSRunLoop> runLoop;
    std::string mode;
    SystemSoundCompletion call;
    SystemSoundID sound = 0;
  };
  struct Sound {
    Frames frames;
    Completion completion;
  };
  struct Voice {
    SystemSoundID sound;
    Frames frames;
    size_t next;  // sample index
  };

  // Under mutex_: where the sound's completion is to be told, when it has one.
  void noteCompletion(SystemSoundID sound, std::vector<Completion>& targets) {
    const auto found = sounds_.find(sound);
    if (found == sounds_.end() || !found->second.completion.runLoop) return;
    // The function is left null here: tellCompletion() looks it up when the block runs, so one
    // replaced or removed in between is honoured.
    targets.push_back({found->second.completion.runLoop, found->second.completion.mode, nullptr, sound});
  }

  static void post(const std::vector<Completion>& targets) {
    for (const Completion& target : targets) {
      const SystemSoundID sound = target.sound;
      target.runLoop->performInModesBlock({target.mode}, [sound] { shared().tellCompletion(sound); });
    }
  }

  // decodeMutex_ is held through the decode, so two threads asking for one path decode it once.
  // The map holds weak pointers: frames live as long as some sound, voice or caller shares them,
  // and after that the path is decoded again.
  Frames decodedOnce(const std::string& path, AudioStatus& status) {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (Frames known = decoded_[path].lock()) return known;
    auto pcm = std::make_shared<std::vector<float>>();
    status = decodeFile(path, *pcm);
    if (status != kAudioStatusOK) {
      decoded_.erase(path);
      return nullptr;
    }
    decoded_[path] = pcm;
    return pcm;
  }

  // On the loop's thread, so the sound may have been disposed meanwhile.
  void tellCompletion(SystemSoundID sound) {
    SystemSoundCompletion call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = sounds_.find(sound);
      if (found != sounds_.end()) call = found->second.completion.call;
    }
    // Called with no lock held, so the completion may itself play or dispose a sound. The device
    // is closed only afterwards: a completion that starts a new voice keeps the output open.
    if (call) call(sound);
    closeDeviceWhenSilent();
  }

  bool openDevice() {
    if (AudioOutput::shared().makeDevice(kSystemSoundSampleRate, kSystemSoundChannels, *this, device_) ==
            kAudioStatusOK &&
        device_->start() == kAudioStatusOK) {
      return true;
    }
    // A device that was made but would not start is dropped too, so play() can take a non-null
    // device_ as a started one.
    device_.reset();
    return false;
  }

  bool silent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.empty();
  }

  // Callers must not hold mutex_, which silent() takes. The timer goes with the device, as it has
  // nothing left to render.
  void closeDeviceWhenSilent() {
    if (!device_ || !silent()) return;
    device_->pause(false);
    device_.reset();
    if (catchUpTimer_) catchUpTimer_->invalidate();
    catchUpTimer_ = nullptr;
  }

  // A virtual output renders only when asked: it is asked whenever the next voice should be over,
  // which also hands the finished voices' completions to their loops.
  void scheduleCatchUp() {
    size_t remaining = SIZE_MAX;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Voice& voice : voices_) remaining = std::min(remaining, voice.frames->size() - voice.next);
    }
    if (remaining == SIZE_MAX) return;
    if (catchUpTimer_) catchUpTimer_->invalidate();
    // With 22050 samples left, 22050 / 2 = 11025 frames last 0.25 s, so the timer is set for 0.255
    // s. The slack puts the wake just past the voice's end.
    const double seconds = double(remaining / kSystemSoundChannels) / kSystemSoundSampleRate + kCatchUpSlack;
    catchUpTimer_ = NSTimer::timerWithTimeIntervalRepeatsBlock(seconds, false, [this](NSTimer*) {
      catchUpTimer_ = nullptr;
      if (!device_) return;
      device_->catchUp();
      if (silent()) {
        closeDeviceWhenSilent();
      } else {
        scheduleCatchUp();
      }
    });
    NSRunLoop::currentRunLoop()->addTimerForMode(catchUpTimer_, NSRunLoopCommonModes);
  }

  static constexpr double kCatchUpSlack = 0.005;

  std::mutex mutex_;
  std::map<SystemSoundID, Sound> sounds_;
  std::vector<Voice> voices_;
  // Ids are not reused until 32 bits wrap, so a completion posted for a disposed sound does not
  // reach a newer one.
  SystemSoundID nextID_ = 1;

  std::mutex decodeMutex_;
  std::map<std::string, std::weak_ptr<const std::vector<float>>> decoded_;

  std::unique_ptr<AudioDevice> device_;
  Ref<NSTimer> catchUpTimer_;
};

}  // namespace

// ---- the calls ---------------------------------------------------------------------------------

AudioStatus AudioServicesCreateSystemSoundID(const std::string& path, SystemSoundID* sound) {
  return SystemSoundMixer::shared().create(path, sound);
}

AudioStatus AudioServicesAddSystemSoundCompletion(SystemSoundID sound, const Ref<NSRunLoop>& runLoop,
                                                  std::string_view mode, SystemSoundCompletion completion) {
  // A null run loop means removal in setCompletion(), so it is refused here.
  if (!runLoop || !completion) return kAudioStatusParameter;
  return SystemSoundMixer::shared().setCompletion(sound, runLoop, std::string(mode), std::move(completion));
}

void AudioServicesRemoveSystemSoundCompletion(SystemSoundID sound) {
  SystemSoundMixer::shared().setCompletion(sound, nullptr, {}, nullptr);
}

void AudioServicesPlaySystemSound(SystemSoundID sound) { SystemSoundMixer::shared().play(sound); }

AudioStatus AudioServicesDisposeSystemSoundID(SystemSoundID sound) { return SystemSoundMixer::shared().dispose(sound); }

std::shared_ptr<const std::vector<float>> systemSoundFrames(SystemSoundID sound) {
  // The caller gets a share of the frames, which stay valid after the sound is disposed.
  return SystemSoundMixer::shared().framesOf(sound);
}
