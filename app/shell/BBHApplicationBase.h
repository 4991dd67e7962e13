#pragma once
// What the application delegate asks of the social library's application base: the ready queue,
// the connection the library calls through, the base's own launch, URLs of other schemes and
// whether the local person is signed in. BBHApplicationBaseStandIn answers until the library
// comes.

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/Selector.h"
#include "platform/ui/UIApplication.h"

class BBHApplicationBase {
 public:
  virtual ~BBHApplicationBase() = default;

  // kithNetReadyTarget:action:showLoadingViewIfNeeded:. The action (one argument: the base) runs
  // at the ready point, or at once once ready.
  virtual void kithNetReadyTargetActionShowLoadingViewIfNeeded(const id& target, Selector action,
                                                               bool showLoadingView) = 0;
  // setConnection: the game-service connection, which the library also uses.
  virtual void setConnection(const id& connection) = 0;
  // The base's application:didFinishLaunchingWithOptions:. A launch URL in the options goes to
  // `subclass`'s application:handleOpenURL:, whose answer is returned.
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options,
                                                        UIApplicationDelegate& subclass) = 0;
  // A URL of another scheme.
  virtual bool applicationHandleOpenURL(UIApplication* application, const Ref<NSURL>& url) = 0;
  // +[KNPerson localPerson] authenticated.
  virtual bool localPersonAuthenticated() const = 0;
};
