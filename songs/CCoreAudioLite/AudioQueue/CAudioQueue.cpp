/*
 * Owns one output queue and keeps a wrapper for each buffer that queue has allocated. Creation
 * fills queue_, and the calls for playback, parameters and properties then go straight through to
 * it. Allocating and freeing buffers also update buffers_, so that a caller can walk the buffers
 * by index, as VAQFilePlayer does to fill them. After dispose() the object is empty again and can
 * take a new queue.
 */
#include "songs/CCoreAudioLite/AudioQueue/CAudioQueue.h"

#include <algorithm>
#include <cmath>

CAudioQueue::~CAudioQueue() { dispose(true); }

AudioStatus CAudioQueue::createOutputWithFormatCallbackUserDataRunloopMode(const AudioStreamDescription& format,
                                                                           AudioOutputCallback callback,
                                                                           void* userData, AudioCallbackTarget target) {
  // The old queue's wrappers must go before queue_ is replaced: left in buffers_, they would point
  // at memory the new queue does not own.
  dispose(true);
  return AudioOutputQueue::createOutput(format, callback, userData, std::move(target), queue_);
}

// The queue goes at once either way: what is queued would otherwise outlive its owner.
AudioStatus CAudioQueue::dispose(bool) {
  // The wrappers go first because each holds a plain pointer into memory the queue owns. Whoever
  // still holds one from aqbufferAtIndex() must not use its buffer after this. Without a queue
  // both steps do nothing and the status is still OK.
  buffers_.clear();
  queue_.reset();
  return kAudioStatusOK;
}

AudioStatus CAudioQueue::allocateBufferWithSizeBuffer(uint32_t size, AudioOutputBuffer** buffer) {
  if (!queue_) return kAudioStatusParameter;
  AudioStatus status = queue_->allocateBuffer(size, buffer);
  // Only a successful allocation is recorded, in order, so index 0 is the oldest buffer still
  // held.
  if (status == kAudioStatusOK) buffers_.push_back(makeRef<CAudioQueueBuffer>(*buffer));
  return status;
}

Ref<CAudioQueueBuffer> CAudioQueue::aqbufferAtIndex(size_t index) const {
  return index < buffers_.size() ? buffers_[index] : nullptr;
}

AudioStatus CAudioQueue::disposeBuffer(AudioOutputBuffer* buffer) {
  if (!queue_) return kAudioStatusParameter;
  // The queue is asked first and the wrapper dropped only if it freed the buffer, which keeps the
  // list in step with the queue. Later entries move down: after freeing index 0 of three, the old
  // index 1 is found at 0.
  AudioStatus status = queue_->freeBuffer(buffer);
  if (status == kAudioStatusOK)
    std::erase_if(buffers_, [&](const Ref<CAudioQueueBuffer>& entry) { return entry->buffer() == buffer; });
  return status;
}

AudioStatus CAudioQueue::enqueueBufferNumPacketDescsPacketDescs(AudioOutputBuffer* buffer, uint32_t count,
                                                                const AudioPacketDescription* descriptions) {
  return queue_ ? queue_->enqueueBuffer(buffer, count, descriptions) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::enqueueBufferWithParametersNumPacketDescsPacketDescsStartTrimEndTrim(
    AudioOutputBuffer* buffer, uint32_t count, const AudioPacketDescription* descriptions, uint32_t startTrim,
    uint32_t endTrim) {
  return queue_ ? queue_->enqueueBuffer(buffer, count, descriptions, startTrim, endTrim) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::start() { return queue_ ? queue_->start() : kAudioStatusParameter; }
// The time stamp is ignored; this is the same as start().
AudioStatus CAudioQueue::startAtTime(const AudioTimeStamp*) { return start(); }
AudioStatus CAudioQueue::stop(bool immediately) { return queue_ ? queue_->stop(immediately) : kAudioStatusParameter; }
AudioStatus CAudioQueue::pause() { return queue_ ? queue_->pause() : kAudioStatusParameter; }
AudioStatus CAudioQueue::flush() { return queue_ ? queue_->flush() : kAudioStatusParameter; }
AudioStatus CAudioQueue::reset() { return queue_ ? queue_->reset() : kAudioStatusParameter; }

AudioStatus CAudioQueue::primeFramesFramesPrepared(uint32_t frames, uint32_t* prepared) {
  return queue_ ? queue_->prime(frames, prepared) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::getParameterValue(uint32_t parameter, float* value) const {
  return queue_ ? queue_->getParameter(parameter, value) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::setParameterValue(uint32_t parameter, float value) {
  return queue_ ? queue_->setParameter(parameter, value) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::getPropertySizeSize(uint32_t property, uint32_t* size) const {
  return queue_ ? queue_->getPropertySize(property, size) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::getPropertyDataSize(uint32_t property, void* data, uint32_t* size) const {
  return queue_ ? queue_->getProperty(property, data, size) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::setPropertyDataSize(uint32_t property, const void* data, uint32_t size) {
  return queue_ ? queue_->setProperty(property, data, size) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::addPropertyListenerCallbackUserData(uint32_t property, AudioPropertyListener listener,
                                                             void* userData) {
  return queue_ ? queue_->addPropertyListener(property, listener, userData) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::removePropertyListenerCallbackUserData(uint32_t property, AudioPropertyListener listener,
                                                                void* userData) {
  return queue_ ? queue_->removePropertyListener(property, listener, userData) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::getCurrentTimeTimelineDiscontinuity(AudioTimeStamp* time, bool* discontinuity) {
  return queue_ ? queue_->getCurrentTime(time, discontinuity) : kAudioStatusParameter;
}

AudioStatus CAudioQueue::getDeviceSampleRate(double* rate) const {
  // The queue gives the rate as a plain value with no status, so a null target has to be caught
  // here.
  if (!queue_ || !rate) return kAudioStatusParameter;
  *rate = queue_->deviceSampleRate();
  return kAudioStatusOK;
}

AudioStatus CAudioQueue::setOfflineRenderFormatLayout(const AudioStreamDescription*, const void*) {
  return kAudioStatusUnimplemented;
}

AudioStatus CAudioQueue::offlineRenderBufferFrames(const AudioTimeStamp*, AudioOutputBuffer*, uint32_t) {
  return kAudioStatusUnimplemented;
}

AudioStatus CAudioQueue::setVolume(float level) {
  // Negative levels count as 0, since the square root of a negative number is NaN. A level of 0.25
  // is set as 0.5, while 0 and 1 stay as they are.
  return setParameterValue(kAudioQueueParamVolume, std::sqrt(std::max(level, 0.0f)));
}

float CAudioQueue::getVolume() const {
  float volume = 0;
  return getParameterValue(kAudioQueueParamVolume, &volume) == kAudioStatusOK ? volume : 0.0f;
}
