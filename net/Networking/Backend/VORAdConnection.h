#pragma once
// The ad engine's connection: the ad manager makes it with the ad endpoint, key and secret and
// sends its calls through the inherited _callRemoteMethodWithParameters.

#include "net/Networking/Backend/BackendConnection.h"

class VORAdConnection : public BackendConnection {
  BOPBOP_CLASS(VORAdConnection, BackendConnection)

  using BackendConnection::BackendConnection;
  // performRequestForAdsWithTarget:withAction: — asks for nothing.
  void performRequestForAdsWithTargetWithAction(const id& target, Selector action);
};
