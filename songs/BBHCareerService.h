#pragma once
// What the award keeper asks of the game service: whether its address is reachable, and the
// "save_career" call with the player's history and awards. The network layer implements it and
// installs itself at launch; without one nothing is sent.

#include <functional>

#include "platform/foundation/NSDictionary.h"

class BBHCareerService {
 public:
  virtual ~BBHCareerService() = default;

  // Reachability status not 0.
  virtual bool isGameServiceReachable() const = 0;
  // submitCareerInformation:target:selector:. `reply` runs once on the main thread, with true
  // when the service reports success.
  virtual void submitCareerInformation(const Ref<NSDictionary>& career, std::function<void(bool success)> reply) = 0;

  // Not owned; nil until the network layer installs itself.
  static BBHCareerService* sharedService();
  static void setSharedService(BBHCareerService* service);
};
