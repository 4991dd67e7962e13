/*
 * Keeps a single replaceable provider function and calls it afresh for each request, so the
 * provider decides which object is shared.
 */
#include "gameplay/BBHLiveScoreReporter.h"

namespace {

BBHLiveScoreReporter::Provider& provider() {
  static BBHLiveScoreReporter::Provider shared;
  return shared;
}

}  // namespace

id BBHLiveScoreReporter::sharedReporter() { return provider() ? provider()() : nullptr; }

void BBHLiveScoreReporter::setSharedReporter(Provider newProvider) { provider() = std::move(newProvider); }
