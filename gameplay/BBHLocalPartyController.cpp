/*
 * Finds the current party by calling one installed function on every request, so a room that comes
 * or goes is noticed.
 */
#include "gameplay/BBHLocalPartyController.h"

namespace {

BBHLocalPartyController::Provider& provider() {
  static BBHLocalPartyController::Provider shared;
  return shared;
}

}  // namespace

id BBHLocalPartyController::letsParty() { return provider() ? provider()() : nullptr; }

void BBHLocalPartyController::setLetsParty(Provider newProvider) { provider() = std::move(newProvider); }
