// Observations per observed object, looked up by address and checked through a weak link, so an
// entry left by an object that has gone is dropped when its address is reused. The table's lock
// is never held while values are read or observers are told: both run code of their own.
//
// Index: the table / telling observers / the operations / registration

#include "platform/foundation/KeyValueObserving.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace KeyValueObserving {
namespace {

// ---- the table ------------------------------------------------------------------------------

struct Observation {
  Weak<NSObject> observer;
  // Used for comparison by address and not dereferenced. Removal can match on it without locking
  // the weak link.
  const NSObject* observerIdentity;
  std::string keyPath;
  NSUInteger options;
  void* context;
  // Atomic because removal sets it under the table's lock while delivery reads it without that
  // lock. A change in progress holds its own link to the observation, so the flag is how it learns
  // of the removal.
  std::atomic<bool> removed{false};
};
using ObservationLink = std::shared_ptr<Observation>;

// A change announced by willChange and not yet finished: whom to tell, with the old values.
struct PendingChange {
  std::string key;
  // The links are shared with the table, so an observation erased from there stays valid until
  // this change is finished. The old value is an empty id when the options call for none.
  std::vector<std::pair<ObservationLink, id>> observersWithOldValues;
};

struct ObservedObject {
  Weak<NSObject> object;
  std::vector<ObservationLink> observations;  // registration order
  std::vector<PendingChange> pending;         // innermost last
};

// No method here takes the lock: the caller holds the mutex during the call and for as long as it
// uses the returned entry. Callers declare `dropped` before the lock guard, because locals are
// destroyed in reverse order and the mutex has to be released before the old entry dies.
class Table {
 public:
  // The entry of a live object; `dropped` receives a stale entry so that it dies unlocked.
  ObservedObject* find(const NSObject* object, ObservedObject& dropped) {
    auto found = entries_.find(object);
    if (found == entries_.end()) return nullptr;
    // The weak link yields null once its object has gone, so an entry found under a reused address
    // fails this comparison although the key matches.
    if (found->second.object.lock().get() != object) {
      dropped = std::move(found->second);
      entries_.erase(found);
      return nullptr;
    }
    return &found->second;
  }
  ObservedObject& findOrAdd(NSObject* object, ObservedObject& dropped) {
    if (ObservedObject* entry = find(object, dropped)) return *entry;
    ObservedObject& entry = entries_[object];
    entry.object = object;
    return entry;
  }
  void eraseIfIdle(const NSObject* object, ObservedObject& dropped) {
    auto found = entries_.find(object);
    // Pending changes count as well as observations. Erasing an entry between the two halves of a
    // change would lose the old values that the second half needs.
    if (found == entries_.end() || !found->second.observations.empty() || !found->second.pending.empty()) return;
    dropped = std::move(found->second);
    entries_.erase(found);
  }

  std::mutex mutex;

 private:
  std::unordered_map<const NSObject*, ObservedObject> entries_;
};

Table& table() {
  static Table* shared = new Table;  // outlives every static object that may still announce changes
  return *shared;
}

// A match has to end at a key boundary: the key inner matches the paths inner and inner.reading,
// but not innermost, where the next character is not a dot.
bool keyPathStartsWithKey(std::string_view keyPath, std::string_view key) {
  return keyPath.size() >= key.size() && keyPath.substr(0, key.size()) == key &&
         (keyPath.size() == key.size() || keyPath[key.size()] == '.');
}

// ---- telling observers ----------------------------------------------------------------------

id orNull(id value) { return value ? value : id(NSNull::null()); }

bool wants(const Observation& observation, NSUInteger option) { return (observation.options & option) != 0; }

void tell(NSObject* object, const Observation& observation, const Ref<NSMutableDictionary>& change) {
  if (observation.removed.load()) return;  // removed by an observer told before it
  // The strong reference keeps the observer alive through the call, even if its own code lets go
  // of the last other one.
  Ref<NSObject> observer = observation.observer.lock();
  if (!observer) return;
  observer->observeValueForKeyPathOfObjectChangeContext(observation.keyPath, object, change.get(),
                                                        observation.context);
}

Ref<NSMutableDictionary> settingChange() {
  Ref<NSMutableDictionary> change = NSMutableDictionary::dictionary();
  change->setObjectForKey(NSNumber::numberWithUnsignedInteger(NSKeyValueChangeSetting), NSKeyValueChangeKindKey);
  return change;
}

// Returns a copy of the matching links, so callers can run observer code without the lock while
// that code adds or removes observations.
std::vector<ObservationLink> observationsOfKey(NSObject* object, std::string_view key) {
  Table& shared = table();
  ObservedObject dropped;
  std::vector<ObservationLink> matching;
  std::lock_guard lock(shared.mutex);
  ObservedObject* entry = shared.find(object, dropped);
  if (!entry) return matching;
  // Observations of gone observers are cleared out here, whatever their key path, since nothing
  // else removes them when an observer dies.
  std::erase_if(entry->observations, [](const ObservationLink& link) { return link->observer.expired(); });
  for (const ObservationLink& link : entry->observations) {
    if (keyPathStartsWithKey(link->keyPath, key)) matching.push_back(link);
  }
  return matching;
}

}  // namespace

// ---- the operations -------------------------------------------------------------------------

void addObserverForKeyPathOptionsContext(NSObject* object, NSObject* observer, std::string_view keyPath,
                                         NSUInteger options, void* context) {
  // A null object or observer is ignored without a log line.
  if (!object || !observer) return;
  auto observation = std::make_shared<Observation>();
  observation->observer = observer;
  observation->observerIdentity = observer;
  observation->keyPath = std::string(keyPath);
  observation->options = options;
  observation->context = context;
  {
    Table& shared = table();
    ObservedObject dropped;
    std::lock_guard lock(shared.mutex);
    shared.findOrAdd(object, dropped).observations.push_back(observation);
  }
  // The observation is already in the table and the lock released, so the observer may remove
  // itself from inside this first call. There is no change yet, hence no old value even if the
  // options ask for one.
  if (wants(*observation, NSKeyValueObservingOptionInitial)) {
    Ref<NSMutableDictionary> change = settingChange();
    if (wants(*observation, NSKeyValueObservingOptionNew)) {
      change->setObjectForKey(orNull(object->valueForKeyPath(keyPath)), NSKeyValueChangeNewKey);
    }
    tell(object, *observation, change);
  }
}

void removeObserverForKeyPath(NSObject* object, NSObject* observer, std::string_view keyPath) {
  if (!object || !observer) return;
  Table& shared = table();
  ObservedObject dropped;
  ObservationLink removed;
  {
    std::lock_guard lock(shared.mutex);
    if (ObservedObject* entry = shared.find(object, dropped)) {
      auto& observations = entry->observations;
      // Searching from the back finds the latest registration when the same observer has several
      // for one path.
      for (auto it = observations.rbegin(); it != observations.rend(); ++it) {
        if ((*it)->observerIdentity == observer && (*it)->keyPath == keyPath) {
          // This link keeps the observation alive past the erase, so it is destroyed after the
          // lock is released. It also records below that a match was found.
          removed = *it;
          removed->removed = true;
          // A reverse iterator's base lies one element after the one it refers to, so it is
          // advanced first: for the last of three elements, base() is the end and next(it).base()
          // is index 2.
          observations.erase(std::next(it).base());
          break;
        }
      }
      shared.eraseIfIdle(object, dropped);
    }
  }
  if (!removed) {
    NSLog("Cannot remove an observer <%@ %p> for the key path \"%s\" from <%@ %p> because it is not registered "
          "as an observer.",
          observer->className(), static_cast<const void*>(observer), keyPath, object->className(),
          static_cast<const void*>(object));
  }
}

void willChangeValueForKey(NSObject* object, std::string_view key) {
  if (!object) return;
  std::vector<ObservationLink> observations = observationsOfKey(object, key);
  // With no observers nothing is pushed, and the matching didChangeValueForKey then finds no
  // pending change and returns.
  if (observations.empty()) return;
  // All old values are gathered before any observer is told. Otherwise code run by one prior
  // notification could alter the value that the next observer gets as old.
  PendingChange pending{std::string(key), {}};
  for (const ObservationLink& observation : observations) {
    bool needsOld = wants(*observation, NSKeyValueObservingOptionOld) ||
                    wants(*observation, NSKeyValueObservingOptionPrior);
    pending.observersWithOldValues.emplace_back(observation,
                                                needsOld ? orNull(object->valueForKeyPath(observation->keyPath)) : id());
  }
  for (const auto& [observation, oldValue] : pending.observersWithOldValues) {
    if (!wants(*observation, NSKeyValueObservingOptionPrior)) continue;
    Ref<NSMutableDictionary> change = settingChange();
    change->setObjectForKey(NSNumber::numberWithBool(true), NSKeyValueChangeNotificationIsPriorKey);
    if (wants(*observation, NSKeyValueObservingOptionOld)) change->setObjectForKey(oldValue, NSKeyValueChangeOldKey);
    tell(object, *observation, change);
  }
  Table& shared = table();
  ObservedObject dropped;
  std::lock_guard lock(shared.mutex);
  // Pushed after the prior notifications, so changes that those observers make and finish
  // themselves do not meet this one on the stack. The entry is looked up anew because such an
  // observer may have removed the last observation and with it the entry.
  shared.findOrAdd(object, dropped).pending.push_back(std::move(pending));
}

void didChangeValueForKey(NSObject* object, std::string_view key) {
  if (!object) return;
  // Declared outside the locked block so that the old values it takes over are released without
  // the lock.
  PendingChange pending;
  {
    Table& shared = table();
    ObservedObject dropped;
    std::lock_guard lock(shared.mutex);
    ObservedObject* entry = shared.find(object, dropped);
    if (!entry) return;
    auto& stack = entry->pending;
    // The latest change of this key need not be the last on the stack: with reading and then label
    // pending, finishing reading passes over label. Repeated changes of one key pair up from the
    // inside out.
    auto innermost = std::find_if(stack.rbegin(), stack.rend(), [&](const PendingChange& p) { return p.key == key; });
    if (innermost == stack.rend()) return;  // nobody was observing when the change began
    pending = std::move(*innermost);
    stack.erase(std::next(innermost).base());
    // Observers may have been removed during the change, leaving this pending change as the last
    // reason to keep the entry.
    shared.eraseIfIdle(object, dropped);
  }
  for (const auto& [observation, oldValue] : pending.observersWithOldValues) {
    // Skips reading a new value nobody will receive. The same conditions are checked again in
    // tell, because reading the value runs code that may remove the observation.
    if (observation->removed.load() || observation->observer.expired()) continue;
    Ref<NSMutableDictionary> change = settingChange();
    if (wants(*observation, NSKeyValueObservingOptionOld)) change->setObjectForKey(oldValue, NSKeyValueChangeOldKey);
    if (wants(*observation, NSKeyValueObservingOptionNew)) {
      // Read separately for each observer at the moment of telling, so a later observer sees what
      // an earlier one has changed. The whole path is followed, not just the key that was
      // announced.
      change->setObjectForKey(orNull(object->valueForKeyPath(observation->keyPath)), NSKeyValueChangeNewKey);
    }
    tell(object, *observation, change);
  }
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// Initializing this constant runs the lambda, which adds the operations to NSObject as selectors,
// each forwarding to the C++ function with its string arguments turned into text.
[[maybe_unused]] const bool registered = [] {
  auto cls = ClassBuilder<NSObject>::category();
  cls.method("addObserver:forKeyPath:options:context:",
             [](NSObject* self, NSObject* observer, Ref<NSString> keyPath, NSUInteger options, void* context) {
               addObserverForKeyPathOptionsContext(self, observer, textOf(keyPath), options, context);
             });
  cls.method("removeObserver:forKeyPath:", [](NSObject* self, NSObject* observer, Ref<NSString> keyPath) {
    removeObserverForKeyPath(self, observer, textOf(keyPath));
  });
  cls.method("willChangeValueForKey:", [](NSObject* self, Ref<NSString> key) { willChangeValueForKey(self, textOf(key)); });
  cls.method("didChangeValueForKey:", [](NSObject* self, Ref<NSString> key) { didChangeValueForKey(self, textOf(key)); });
  cls.method("observeValueForKeyPath:ofObject:change:context:",
             [](NSObject* self, Ref<NSString> keyPath, NSObject* object, NSDictionary* change, void* context) {
               // The member is virtual, so a message sent by selector reaches a subclass's
               // override.
               self->observeValueForKeyPathOfObjectChangeContext(textOf(keyPath), object, change, context);
             });
  return true;
}();
}  // namespace

}  // namespace KeyValueObserving
