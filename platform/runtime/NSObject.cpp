#include "platform/runtime/NSObject.h"

#include <functional>
#include <mutex>

namespace runtime_detail {

struct WeakControl {
  std::mutex mutex;
  NSObject* object = nullptr;    // cleared when the object starts to go
  std::atomic<uint32_t> links{1};  // one for the object itself, one per Weak
};

WeakControl* weakControlRetain(WeakControl* control) noexcept {
  if (control) control->links.fetch_add(1, std::memory_order_relaxed);
  return control;
}

void weakControlRelease(WeakControl* control) noexcept {
  if (control && control->links.fetch_sub(1, std::memory_order_acq_rel) == 1) delete control;
}

NSObject* weakControlLock(WeakControl* control) noexcept {
  std::lock_guard<std::mutex> guard(control->mutex);
  if (control->object && control->object->retainIfAlive()) return control->object;
  return nullptr;
}

}  // namespace runtime_detail

namespace {
// Set once the count reaches zero, so that Refs made inside a destructor can never reach zero again.
constexpr uint32_t kDeallocating = 1u << 30;
}  // namespace

NSObject::~NSObject() {
  runtime_detail::weakControlRelease(weakControl_.load(std::memory_order_acquire));
}

void NSObject::retainObject() const noexcept { strongCount_.fetch_add(1, std::memory_order_relaxed); }

void NSObject::releaseObject() const noexcept {
  if (strongCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (auto* control = weakControl_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(control->mutex);
    control->object = nullptr;
  }
  strongCount_.store(kDeallocating, std::memory_order_relaxed);
  delete this;
}

bool NSObject::retainIfAlive() const noexcept {
  uint32_t count = strongCount_.load(std::memory_order_relaxed);
  do {
    if (count == 0 || count >= kDeallocating) return false;
  } while (!strongCount_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel));
  return true;
}

uint32_t NSObject::retainCount() const noexcept {
  uint32_t count = strongCount_.load(std::memory_order_relaxed);
  return count >= kDeallocating ? 0 : count;
}

bool NSObject::isEqual(const NSObject* other) const { return this == other; }

size_t NSObject::hash() const { return std::hash<const void*>()(this); }

runtime_detail::WeakControl* NSObject::weakControl() const noexcept {
  auto* control = weakControl_.load(std::memory_order_acquire);
  if (control) return control;
  auto* fresh = new runtime_detail::WeakControl;
  fresh->object = const_cast<NSObject*>(this);
  if (weakControl_.compare_exchange_strong(control, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return control;
}
