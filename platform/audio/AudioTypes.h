#pragma once
// Shared vocabulary of the audio services: status codes, four-character property names and the
// plain records (stream description, packet description, time stamp) that files and output queues
// exchange. Statuses are 32-bit integers; most are four-character codes so that a log line can
// print them as text.

#include <cstdint>
#include <string>

using AudioStatus = int32_t;

constexpr uint32_t fourCharCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// The four characters of a code, or the decimal number when they are not printable.
std::string fourCharText(uint32_t code);

// ---- statuses -----------------------------------------------------------------------------------
constexpr AudioStatus kAudioStatusOK = 0;
constexpr AudioStatus kAudioStatusEndOfFile = -39;
constexpr AudioStatus kAudioStatusParameter = -50;
constexpr AudioStatus kAudioStatusFileNotFound = -43;
constexpr AudioStatus kAudioStatusUnsupportedFormat = AudioStatus(fourCharCode("fmt?"));
constexpr AudioStatus kAudioStatusInvalidFile = AudioStatus(fourCharCode("dat?"));
constexpr AudioStatus kAudioStatusUnknownProperty = AudioStatus(fourCharCode("prp?"));
constexpr AudioStatus kAudioStatusBadPropertySize = AudioStatus(fourCharCode("siz?"));
constexpr AudioStatus kAudioStatusNotWritable = AudioStatus(fourCharCode("wrt?"));
constexpr AudioStatus kAudioStatusUnimplemented = AudioStatus(fourCharCode("unim"));
constexpr AudioStatus kAudioStatusInvalidBuffer = AudioStatus(fourCharCode("buf?"));
constexpr AudioStatus kAudioStatusBufferEnqueued = AudioStatus(fourCharCode("bfq!"));
constexpr AudioStatus kAudioStatusBufferEmpty = AudioStatus(fourCharCode("bf0?"));
constexpr AudioStatus kAudioStatusPacketDescriptionsMissing = AudioStatus(fourCharCode("pkd?"));
constexpr AudioStatus kAudioStatusNotRunning = AudioStatus(fourCharCode("run?"));
constexpr AudioStatus kAudioStatusDisposed = AudioStatus(fourCharCode("gone"));
constexpr AudioStatus kAudioStatusNoDevice = AudioStatus(fourCharCode("dev?"));
constexpr AudioStatus kAudioStatusDecodeFailed = AudioStatus(fourCharCode("dec!"));

// ---- formats ------------------------------------------------------------------------------------
constexpr uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;
constexpr uint32_t kAudioFormatAAC = fourCharCode("aac ");
constexpr uint32_t kAudioFormatMPEGLayer3 = fourCharCode(".mp3");
constexpr uint32_t kAudioFormatAppleLossless = fourCharCode("alac");
constexpr uint32_t kAudioFormatFLAC = fourCharCode("flac");

// ---- audio file properties ----------------------------------------------------------------------
constexpr uint32_t kAudioFilePropertyDataFormat = fourCharCode("dfmt");          // AudioStreamDescription
constexpr uint32_t kAudioFilePropertyAudioDataByteCount = fourCharCode("bcnt");  // uint64_t
constexpr uint32_t kAudioFilePropertyAudioDataPacketCount = fourCharCode("pcnt");  // int64_t
constexpr uint32_t kAudioFilePropertyPacketSizeUpperBound = fourCharCode("pkub");  // uint32_t
constexpr uint32_t kAudioFilePropertyMaximumPacketSize = fourCharCode("psze");     // uint32_t
constexpr uint32_t kAudioFilePropertyMagicCookieData = fourCharCode("mgic");       // bytes
constexpr uint32_t kAudioFilePropertyEstimatedDuration = fourCharCode("edur");     // double seconds
constexpr uint32_t kAudioFilePropertyPacketToFrame = fourCharCode("pkfr");  // AudioFramePacketTranslation
constexpr uint32_t kAudioFilePropertyFrameToPacket = fourCharCode("frpk");  // AudioFramePacketTranslation
constexpr uint32_t kAudioFilePropertyPacketTableInfo = fourCharCode("pnfo");  // AudioPacketTableInfo

// ---- output queue properties and parameters -----------------------------------------------------
constexpr uint32_t kAudioQueuePropertyIsRunning = fourCharCode("aqrn");         // uint32_t
constexpr uint32_t kAudioQueuePropertyDeviceSampleRate = fourCharCode("aqsr");  // double
constexpr uint32_t kAudioQueuePropertyMagicCookie = fourCharCode("aqmc");       // bytes
constexpr uint32_t kAudioQueuePropertyStreamDescription = fourCharCode("aqft");  // AudioStreamDescription
constexpr uint32_t kAudioQueueParamVolume = 1;                                    // 0 to 1

// ---- records ------------------------------------------------------------------------------------
struct AudioStreamDescription {
  double sampleRate = 0;
  uint32_t formatID = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 0;  // 0: packets vary in size
  uint32_t framesPerPacket = 0;  // 0: packets vary in duration
  uint32_t bytesPerFrame = 0;
  uint32_t channelsPerFrame = 0;
  uint32_t bitsPerChannel = 0;
  uint32_t reserved = 0;
};

// Where one packet lies in a block of packet data (16 bytes, as the packet readers expect).
struct AudioPacketDescription {
  int64_t startOffset = 0;
  uint32_t variableFramesInPacket = 0;
  uint32_t dataByteSize = 0;
};
static_assert(sizeof(AudioPacketDescription) == 16);

struct AudioFramePacketTranslation {
  int64_t frame = 0;
  int64_t packet = 0;
  uint32_t frameOffsetInPacket = 0;
};

// Frames the encoder put before and after the signal.
struct AudioPacketTableInfo {
  int64_t numberValidFrames = 0;
  int32_t primingFrames = 0;
  int32_t remainderFrames = 0;
};

constexpr uint32_t kAudioTimeStampSampleTimeValid = 1;
constexpr uint32_t kAudioTimeStampHostTimeValid = 2;

struct AudioTimeStamp {
  double sampleTime = 0;
  uint64_t hostTime = 0;  // nanoseconds of the monotonic clock
  uint32_t flags = 0;
};

// One block of samples, and a list of them (block k is channel k when channels are separate).
struct AudioBuffer {
  uint32_t numberChannels = 0;
  uint32_t dataByteSize = 0;
  void* data = nullptr;
};

struct AudioBufferList {
  uint32_t numberBuffers = 0;
  AudioBuffer* buffers = nullptr;
};
