/*
 * Keeps a list of observations and runs the matching ones, on the posting thread, in the order
 * they were registered. Each observation sits in the full list and also in either a per-name list
 * or the any-name list, which lets a post look only at candidates. The mutex protects these lists
 * but is not held while actions run, so an action may add, remove or post. Observers are held
 * weakly, and a post that meets a dead one clears out such entries afterwards.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

#include "platform/foundation/SelectorCall.h"

namespace {

// The mutex guards creating, reading and resetting the shared centre.
struct DefaultCenter {
  std::mutex mutex;
  Ref<NSNotificationCenter> center;
};

// Never destroyed: threads that end after main returns may still post.
DefaultCenter& defaultCenterHolder() {
  static auto* holder = new DefaultCenter;
  return *holder;
}

// The observer object behind a block observation.
struct BlockObserverToken : NSObject {};

}  // namespace

Ref<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
  DefaultCenter& holder = defaultCenterHolder();
  std::lock_guard<std::mutex> guard(holder.mutex);
  // Created on first use, and again on the first use after a reset.
  if (!holder.center) holder.center = makeRef<NSNotificationCenter>();
  return holder.center;
}

void NSNotificationCenter::resetDefaultCenter() {
  // Declared before the guard so that it is destroyed after the mutex is released. Tearing down
  // the old centre can release blocks and tokens, whose destructors may ask for the default
  // centre.
  Ref<NSNotificationCenter> old;
  DefaultCenter& holder = defaultCenterHolder();
  std::lock_guard<std::mutex> guard(holder.mutex);
  old = std::move(holder.center);
  holder.center = nullptr;
}

void NSNotificationCenter::addObserverSelectorNameObject(const id& observer, Selector selector, const Name& name,
                                                          const id& object) {
  if (!observer || !selector) return;
  // The receiver comes in as an argument at post time; capturing the observer here would keep it
  // alive.
  add(observer, nullptr, name, object, [selector](NSObject* receiver, NSNotification* notification) {
    sendSelectorWithOptionalObject(receiver, selector, id(notification));
  });
}

void NSNotificationCenter::addObserver(const id& observer, Block action, const Name& name, const id& object) {
  if (!observer || !action) return;
  add(observer, nullptr, name, object,
      [action = std::move(action)](NSObject*, NSNotification* notification) { action(notification); });
}

id NSNotificationCenter::addObserverForNameObjectUsingBlock(const Name& name, const id& object, Block block) {
  if (!block) return nullptr;
  id token = makeRef<BlockObserverToken>();
  // The token is passed twice: as the observer, and as an owned reference. The second keeps it
  // alive even if the caller drops the returned token, so the block stays registered until it is
  // removed.
  add(token, token, name, object,
      [block = std::move(block)](NSObject*, NSNotification* notification) { block(notification); });
  return token;
}

void NSNotificationCenter::add(const id& observer, id token, const Name& name, const id& object,
                               decltype(Observation::action) action) {
  auto observation = std::make_shared<Observation>();
  // This raw pointer only serves for comparison on removal; delivery goes through the weak link.
  observation->observer = observer.get();
  observation->observerLink = observer;
  observation->token = std::move(token);
  observation->name = name;
  observation->object = object.get();
  observation->action = std::move(action);
  std::lock_guard<std::mutex> guard(mutex_);
  // The number is taken under the same lock as the insertions, so each list stays sorted by it,
  // which observersOf relies on.
  observation->order = nextOrder_++;
  if (observation->name) {
    byName_[*observation->name].push_back(observation);
  } else {
    anyName_.push_back(observation);
  }
  all_.push_back(std::move(observation));
}

template <class Match>
void NSNotificationCenter::removeWhere(Match match) {
  Observations removed;  // released outside the lock: blocks may hold the last reference to anything
  {
    std::lock_guard<std::mutex> guard(mutex_);
    auto gone = [&](const std::shared_ptr<Observation>& observation) { return observation->removed.load(); };
    bool any = false;
    for (const auto& observation : all_) {
      if (match(*observation)) {
        // The flag also reaches posts in progress, which hold their own list of shared
        // observations and check it before each action.
        observation->removed = true;
        removed.push_back(observation);
        any = true;
      }
    }
    if (!any) return;
    std::erase_if(all_, gone);
    std::erase_if(anyName_, gone);
    for (const auto& observation : removed) {
      if (!observation->name) continue;
      // Only the lists of removed names are searched. If two removed observations share a name,
      // the first pass may already have erased the list, so the second finds nothing.
      auto found = byName_.find(*observation->name);
      if (found == byName_.end()) continue;
      std::erase_if(found->second, gone);
      // Dropping empty lists keeps the map from growing with names that are no longer observed.
      if (found->second.empty()) byName_.erase(found);
    }
  }
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
  if (!observer) return;
  removeWhere([&](const Observation& observation) { return observation.observer == observer; });
}

void NSNotificationCenter::removeObserverNameObject(const NSObject* observer, const Name& name,
                                                    const NSObject* object) {
  if (!observer) return;
  removeWhere([&](const Observation& observation) {
    // A missing name or a null object acts as a wildcard, so leaving out both removes everything
    // for the observer.
    return observation.observer == observer && (!name || observation.name == name) &&
           (!object || observation.object == object);
  });
}

NSNotificationCenter::Observations NSNotificationCenter::observersOf(const NSNotification& notification) {
  std::lock_guard<std::mutex> guard(mutex_);
  static const Observations kNone;
  auto named = byName_.find(notification.name()->utf8());
  const Observations& byName = named == byName_.end() ? kNone : named->second;
  auto wants = [&](const std::shared_ptr<Observation>& observation) {
    // An observation without an object accepts any sender; otherwise the pointers must be
    // identical.
    return !observation->object || observation->object == notification.object().get();
  };
  // Both lists are in registration order; merging keeps it.
  Observations result;
  result.reserve(byName.size() + anyName_.size());
  auto a = byName.begin();
  auto b = anyName_.begin();
  while (a != byName.end() || b != anyName_.end()) {
    // Takes the lower number, or whichever list still has entries. Named orders 0 and 3 with
    // any-name orders 1 and 2 come out as 0, 1, 2, 3.
    bool takeA = b == anyName_.end() || (a != byName.end() && (*a)->order < (*b)->order);
    const auto& next = takeA ? *a++ : *b++;
    if (wants(next)) result.push_back(next);
  }
  return result;
}

void NSNotificationCenter::postNotification(const Ref<NSNotification>& notification) {
  if (!notification) return;
  // Keeps the centre alive through the loop, even if an action drops the last outside reference,
  // for example by resetting the default centre.
  Ref<NSNotificationCenter> self(this);
  bool sawGoneObserver = false;
  // The list is fixed before the first action runs, so an observer added during this post does not
  // receive it.
  for (const auto& observation : observersOf(*notification)) {
    if (observation->removed.load()) continue;
    // The strong reference keeps the observer alive until its action returns.
    id observer = observation->observerLink.lock();
    if (!observer) {
      sawGoneObserver = true;
      continue;
    }
    observation->action(observer.get(), notification.get());
  }
  if (sawGoneObserver) {
    // Done after the loop and once for all expired observers, not for each one found.
    removeWhere([](const Observation& observation) { return observation.observerLink.expired(); });
  }
}

void NSNotificationCenter::postNotificationNameObject(std::string_view name, const id& object) {
  postNotification(NSNotification::notificationWithNameObject(name, object));
}

void NSNotificationCenter::postNotificationNameObjectUserInfo(std::string_view name, const id& object,
                                                              const Ref<NSDictionary>& userInfo) {
  postNotification(NSNotification::notificationWithNameObjectUserInfo(name, object, userInfo));
}
