/*
 * Checks a notification centre through the calls it makes. Most tests register observers that
 * append text to a shared log, post notifications, and compare the whole log, so a missing call,
 * an extra one and a wrong order all fail alike. Other tests look at the user info a block
 * receives and at the identity of the shared centre.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a new centre, an empty log and its own observer list, so nothing registered in
// one test is heard in another.
class NSNotificationCenterTest : public ::testing::Test {
 protected:
  // An observer that logs "<label>:<notification name>".
  id observe(const char* label, const NSNotificationCenter::Name& name, const id& object = nullptr) {
    // The observer is a bare object that only supplies identity and lifetime; the lambda does the
    // work. The lambda keeps the `label` pointer, not a copy, so pass string literals.
    id observer = makeRef<NSObject>();
    center->addObserver(observer, [this, label](NSNotification* n) { log.push_back(std::string(label) + ":" + n->name()->utf8()); },
                        name, object);
    // The centre does not keep observers alive, so without this reference the observer would be
    // gone after the call and its action would not run.
    observers.push_back(observer);
    return observer;
  }

  Ref<NSNotificationCenter> center = makeRef<NSNotificationCenter>();
  std::vector<std::string> log;
  std::vector<id> observers;
};

TEST_F(NSNotificationCenterTest, DeliversByNameAndSenderInRegistrationOrder) {
  id sender = makeRef<NSObject>();
  id other = makeRef<NSObject>();
  observe("any", std::nullopt);
  observe("start", "GameDidStart");
  observe("startFromSender", "GameDidStart", sender);
  observe("anyFromSender", std::nullopt, sender);
  observe("end", "GameDidEnd");
  observe("start2", "GameDidStart");

  // The sender's post matches five of the six observations, all but "end". The post from `other`
  // drops the two limited to `sender`, leaving three.
  center->postNotificationNameObject("GameDidStart", sender);
  center->postNotificationNameObject("GameDidStart", other);
  center->postNotificationNameObject("GameDidEnd", nullptr);
  const std::vector<std::string> expected = {
      "any:GameDidStart", "start:GameDidStart", "startFromSender:GameDidStart", "anyFromSender:GameDidStart",
      "start2:GameDidStart",                                                    // from sender
      "any:GameDidStart", "start:GameDidStart", "start2:GameDidStart",          // from another object
      "any:GameDidEnd",   "end:GameDidEnd",                                     // from nil
  };
  EXPECT_EQ(log, expected);
}

TEST_F(NSNotificationCenterTest, ChangesDuringDeliveryApplyAtOnceForRemovalAndNextPostForAdding) {
  // Declared before the lambda, which captures them by reference. `third` is still nil when the
  // action is registered and is read only when the post runs it.
  id second;
  id third;
  id first = makeRef<NSObject>();
  center->addObserver(first, [&](NSNotification*) {
    log.push_back("first");
    center->removeObserver(first.get());   // itself
    center->removeObserver(third.get());   // one still to come in this delivery
    observe("added", "Tick");              // joins from the next post
  }, "Tick", nullptr);
  second = observe("second", "Tick");
  third = observe("third", "Tick");
  center->postNotificationNameObject("Tick", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second:Tick"}));
  // Clearing the log separates the posts: the second one shows that "first" and "third" stay
  // removed and that "added" has joined behind "second".
  log.clear();
  center->postNotificationNameObject("Tick", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"second:Tick", "added:Tick"}));
}

TEST_F(NSNotificationCenterTest, RemovalByNameAndObjectLeavesTheRest) {
  id sender = makeRef<NSObject>();
  id observer = makeRef<NSObject>();
  for (const char* name : {"A", "B"}) {
    center->addObserver(observer, [this](NSNotification* n) { log.push_back(n->name()->utf8()); }, std::string(name), nullptr);
  }
  // One observer now has three observations: "A" from anyone, "B" from anyone, and "A" from
  // `sender` only.
  center->addObserver(observer, [this](NSNotification* n) { log.push_back("sender " + n->name()->utf8()); }, "A", sender);
  // Takes away just the observation tied to `sender`. The post that follows therefore logs a plain
  // "A" and no "sender A".
  center->removeObserverNameObject(observer.get(), "A", sender.get());
  center->postNotificationNameObject("A", sender);
  // A nil object matches observations of "A" whatever their sender, so the next "A" logs nothing
  // and only "B" is added.
  center->removeObserverNameObject(observer.get(), "A", nullptr);
  center->postNotificationNameObject("A", sender);
  center->postNotificationNameObject("B", sender);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
}

TEST_F(NSNotificationCenterTest, BlockObservationsLastUntilTheirTokenIsRemoved) {
  std::vector<Ref<NSDictionary>> userInfos;
  id token = center->addObserverForNameObjectUsingBlock("Loaded", nullptr,
                                                        [&](NSNotification* n) { userInfos.push_back(n->userInfo()); });
  auto info = NSDictionary::dictionaryWithEntries({{"status", 1}});
  center->postNotificationNameObjectUserInfo("Loaded", nullptr, info);
  center->removeObserver(token.get());
  center->postNotificationNameObjectUserInfo("Loaded", nullptr, info);
  // A single entry shows both that the dictionary reached the block and that the second post,
  // after the removal, did not.
  EXPECT_EQ(userInfos, (std::vector<Ref<NSDictionary>>{info}));
}

TEST_F(NSNotificationCenterTest, ObserverThatHasGoneIsNotCalled) {
  observe("kept", "Tick");
  observe("gone", "Tick");
  observers.pop_back();  // the only reference: the observer goes without removing itself
  center->postNotificationNameObject("Tick", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"kept:Tick"}));
}

TEST(NSNotificationCenterSharedTest, DefaultCenterIsSharedUntilReset) {
  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  EXPECT_EQ(center, NSNotificationCenter::defaultCenter());
  // The local `center` still holds the old object, so the new one cannot reuse its address and the
  // identity comparison below means something.
  NSNotificationCenter::resetDefaultCenter();
  EXPECT_NE(center, NSNotificationCenter::defaultCenter());
}

}  // namespace
