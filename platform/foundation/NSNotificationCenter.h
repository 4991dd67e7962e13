#pragma once
// Observers of named notifications, called on the posting thread in the order they registered.
//
// An observation may be limited to one name and to one sender object (compared by identity);
// either left out means any. Names are C++ text here and NSString in the notification. Observers are not kept alive: one that has gone is no longer called.
// Observations added while a notification is delivered see only later posts; ones removed
// meanwhile are not called any more, even for the post under way.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSNotification.h"
#include "platform/runtime/NSObject.h"

class NSNotificationCenter : public NSObject {
 public:
  using Name = std::optional<std::string>;  // nullopt: every name
  using Block = std::function<void(NSNotification* notification)>;

  static Ref<NSNotificationCenter> defaultCenter();
  static void resetDefaultCenter();

  // `selector` is sent to the observer with the notification (or without, when it takes none).
  void addObserverSelectorNameObject(const id& observer, Selector selector, const Name& name, const id& object);
  // The same with C++ code as the call.
  void addObserver(const id& observer, Block action, const Name& name, const id& object);
  // The observer is the returned token, kept by the centre until it is removed.
  id addObserverForNameObjectUsingBlock(const Name& name, const id& object, Block block);

  void removeObserver(const NSObject* observer);
  // Removes the observer's observations of `name` (every name for nullopt) and `object` (any for nil).
  void removeObserverNameObject(const NSObject* observer, const Name& name, const NSObject* object);

  void postNotification(const Ref<NSNotification>& notification);
  void postNotificationNameObject(std::string_view name, const id& object);
  void postNotificationNameObjectUserInfo(std::string_view name, const id& object, const Ref<NSDictionary>& userInfo);

 private:
  struct Observation {
    uint64_t order;
    const NSObject* observer;
    Weak<NSObject> observerLink;
    id token;  // block observations keep their token alive
    Name name;
    const NSObject* object;
    std::function<void(NSObject* observer, NSNotification* notification)> action;
    std::atomic<bool> removed{false};
  };
  using Observations = std::vector<std::shared_ptr<Observation>>;

  void add(const id& observer, id token, const Name& name, const id& object, decltype(Observation::action) action);
  template <class Match>
  void removeWhere(Match match);
  Observations observersOf(const NSNotification& notification);

  std::mutex mutex_;
  uint64_t nextOrder_ = 0;
  Observations all_;  // registration order
  std::unordered_map<std::string, Observations> byName_;
  Observations anyName_;
};
