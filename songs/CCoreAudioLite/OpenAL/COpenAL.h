#pragma once
// The OpenAL device and the context made current on it, for positional sound sources.

#include <AL/alc.h>

#include <cstdint>
#include <string>

#include "platform/runtime/NSObject.h"

class COpenAL : public NSObject {
 public:
  // init: nil when the default device cannot be opened, or a context cannot be made on it or
  // made current.
  static Ref<COpenAL> create();
  ~COpenAL() override;

  // 0 when a source could be made from the file, -1 otherwise.
  int32_t loadAudioFile(const std::string& path);

  ALCdevice* device() const { return device_; }
  ALCcontext* context() const { return context_; }

 private:
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
};
