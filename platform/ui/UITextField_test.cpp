/*
 * Drives two text fields in one window with injected taps, text and keys, then checks what the
 * fields report and in what order. One watcher is delegate and action target for both fields, and
 * a notification observer writes to it too, so calls from three sources land in a single log.
 * Comparing whole logs pins the order between those sources as well as within them. Gaining the
 * focus also writes entries, so tests clear the log just before the step they measure.
 */
#include "platform/ui/UITextField.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIAccelerometer.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// Someone the shakes are for: the accelerometer keeps no samples while nobody listens.
class ShakeListener : public NSObject, public UIAccelerometerDelegate {
 public:
  void accelerometerDidAccelerate(UIAccelerometer*, UIAcceleration*) override {}
};

using Log = std::vector<std::string>;

// Hears a field's delegate calls, its editing actions and its notifications in one log.
class FieldWatcher : public NSObject, public UITextFieldDelegate {
  BOPBOP_CLASS(FieldWatcher, NSObject)

 public:
  // The question is logged before the answer is given, so a refused field still leaves its "should
  // begin" entry.
  bool textFieldShouldBeginEditing(UITextField* field) override {
    note(field, "should begin");
    return allowBegin;
  }
  void textFieldDidEndEditing(UITextField* field) override { note(field, "did end"); }
  bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range,
                                                               const Ref<NSString>& text) override {
    // Ranges read as location+length, then the replacement: "1+1 ''" deletes one character at 1,
    // and "1+0 'bc'" inserts at 1.
    note(field, "change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + text->utf8() + "'");
    return true;
  }
  bool textFieldShouldReturn(UITextField* field) override {
    note(field, "should return");
    return allowReturn;
  }
  // Whatever does not hash like the first field counts as 2, so this tells two fields apart and no
  // more.
  void note(const NSObject* field, const std::string& what) { log.push_back(std::to_string(field->hash() == first ? 1 : 2) + " " + what); }

  Log log;
  // Must be set before anything is noted; while it is 0 the first field would normally be logged
  // as 2.
  size_t first = 0;
  bool allowBegin = true;
  bool allowReturn = true;
  Ref<UITextField> next;  // where Return moves the focus
};

}  // namespace

// Makes the actions reachable by name. The strings must match the selectors given to
// addTargetActionForControlEvents, colon included.
BOPBOP_REGISTER(FieldWatcher) {
  cls.method("began:", [](FieldWatcher* self, id field) { self->note(field.get(), "began"); });
  cls.method("ended:", [](FieldWatcher* self, id field) { self->note(field.get(), "ended"); });
  cls.method("exit:", [](FieldWatcher* self, id field) {
    self->note(field.get(), "ended on exit");
    // Moves the focus from inside the action, so the entries of both fields' focus change follow
    // "ended on exit" in the log.
    if (self->next) self->next->becomeFirstResponder();
  });
}

namespace {

class UITextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    watcher->first = first->hash();
    for (const Ref<UITextField>& field : {first, second}) {
      window->addSubview(field);
      field->setDelegate(watcher);
      field->addTargetActionForControlEvents(watcher, Selector("began:"), UIControlEventEditingDidBegin);
      field->addTargetActionForControlEvents(watcher, Selector("ended:"), UIControlEventEditingDidEnd);
    }
    // The null object asks for this notification from whichever object posts it; the field number
    // then comes from the notification's own object.
    observer = NSNotificationCenter::defaultCenter()->addObserverForNameObjectUsingBlock(
        UITextFieldTextDidChangeNotification, nullptr, [this](NSNotification* notification) {
          watcher->note(notification->object().get(), "notified");
        });
  }
  // The block captures the fixture, so it must be unregistered before the fixture is destroyed.
  void TearDown() override { NSNotificationCenter::defaultCenter()->removeObserver(observer.get()); }

  // Declared first, so it is set up before the window and fields are made and torn down after they
  // are released.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  // Covers y 20 to 51 and the second field y 70 to 101, so the tests' taps at y 35 and y 85 land
  // in the first and second field.
  Ref<UITextField> first = makeRef<UITextField>(CGRectMake(20, 20, 200, 31));
  Ref<UITextField> second = makeRef<UITextField>(CGRectMake(20, 70, 200, 31));
  Ref<FieldWatcher> watcher = makeRef<FieldWatcher>();
  id observer;
};

TEST_F(UITextFieldTest, TypingBackspaceAndPasteOfferEachChangeThenTellIt) {
  UIInjection::tap(1, CGPointMake(40, 35));
  ASSERT_TRUE(first->isFirstResponder());
  watcher->log.clear();
  UIInjection::text("a");
  UIInjection::text("é");
  UIInjection::key(UIKey::backspace);  // the whole "é", two bytes
  UIInjection::paste("b\nc");          // one line
  EXPECT_EQ(first->text()->utf8(), "abc");
  // The text goes "a", "aé", "a", "abc". Removing "é" is reported as 1+1 although it is two bytes
  // in UTF-8, so ranges do not count bytes. The pasted line break is already gone when the change
  // is offered.
  EXPECT_EQ(watcher->log, (Log{"1 change 0+0 'a'", "1 notified", "1 change 1+0 'é'", "1 notified", "1 change 1+1 ''",
                               "1 notified", "1 change 1+0 'bc'", "1 notified"}));
  watcher->log.clear();
  first->setText(makeRef<NSString>("set"));  // not a change the user made
  EXPECT_TRUE(watcher->log.empty());
}

TEST_F(UITextFieldTest, EditingKeysMoveTheInsertionPoint) {
  first->becomeFirstResponder();
  first->setText(makeRef<NSString>("ac"));
  const struct {
    UIKey key;
    const char* typed;
    const char* expected;
  } steps[] = {{UIKey::left, "b", "abc"},     {UIKey::home, "_", "_abc"},          {UIKey::end, "!", "_abc!"},
               {UIKey::forwardDelete, "", "_abc!"}, {UIKey::left, "", "_abc!"},    {UIKey::forwardDelete, "", "_abc"},
               {UIKey::right, "?", "_abc?"}};
  for (const auto& step : steps) {
    UIInjection::key(step.key);
    // An empty string marks a step that presses only the key.
    if (*step.typed) UIInjection::text(step.typed);
    EXPECT_EQ(first->text()->utf8(), step.expected);
  }
  UIInjection::composition("ka");  // shown, not typed
  EXPECT_EQ(first->text()->utf8(), "_abc?");
}

TEST_F(UITextFieldTest, ReturnAsksTheDelegateThenEndsOnExitAndMovesTheFocus) {
  first->addTargetActionForControlEvents(watcher, Selector("exit:"), UIControlEventEditingDidEndOnExit);
  watcher->next = second;
  first->becomeFirstResponder();
  watcher->log.clear();

  watcher->allowReturn = false;
  UIInjection::key(UIKey::enter);
  // A refusal stops Return before the exit action, so the focus does not move.
  EXPECT_EQ(watcher->log, (Log{"1 should return"}));
  EXPECT_TRUE(first->isFirstResponder());

  watcher->log.clear();
  watcher->allowReturn = true;
  UIInjection::key(UIKey::enter);
  // The second field asks its delegate before the first one ends, so a refusal could still leave
  // the first editing. For the field that ends, the action comes before the delegate call.
  EXPECT_EQ(watcher->log, (Log{"1 should return", "1 ended on exit", "2 should begin", "1 ended", "1 did end",
                               "2 began"}));
  EXPECT_TRUE(second->isFirstResponder());
  EXPECT_FALSE(first->isEditing());

  // Without "ended on exit" actions Return keeps the field editing.
  watcher->log.clear();
  UIInjection::key(UIKey::enter);
  EXPECT_EQ(watcher->log, (Log{"2 should return"}));
  EXPECT_TRUE(second->isFirstResponder());
  // Drops the watcher's strong reference to the second field.
  watcher->next = nullptr;
}

TEST_F(UITextFieldTest, FocusMovesBetweenFieldsByTouchEndingTheOldOnce) {
  UIInjection::tap(1, CGPointMake(40, 35));
  UIInjection::tap(1, CGPointMake(40, 85));
  UIInjection::tap(1, CGPointMake(40, 85));  // already editing
  // The third tap adds nothing, because the second field already has the focus.
  EXPECT_EQ(watcher->log, (Log{"1 should begin", "1 began", "2 should begin", "1 ended", "1 did end", "2 began"}));
  watcher->log.clear();
  watcher->allowBegin = false;
  UIInjection::tap(1, CGPointMake(40, 35));
  // The refusal comes before the old field is asked to give way, so the second field logs no end
  // and keeps the focus.
  EXPECT_EQ(watcher->log, (Log{"1 should begin"}));
  EXPECT_TRUE(second->isFirstResponder());
  first->setEnabled(false);
  watcher->log.clear();
  UIInjection::tap(1, CGPointMake(40, 35));
  // A disabled field is passed over before its delegate is asked, unlike the refusal above.
  EXPECT_TRUE(watcher->log.empty());
}

TEST_F(UITextFieldTest, KeysShakeAgainOnceTheFieldResigns) {
  const auto listener = makeRef<ShakeListener>();
  UIAccelerometer::sharedAccelerometer()->setDelegate(listener);
  UIAccelerometer::sharedAccelerometer()->setUpdateInterval(0.1);
  second->becomeFirstResponder();
  UIInjection::key(UIKey::left);
  // The left key went to the focused field, so it made no accelerometer sample.
  EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->queuedSampleCount(), 0u);
  EXPECT_TRUE(second->resignFirstResponder());
  // Resigning without the focus still succeeds, but sends no second action.
  EXPECT_TRUE(second->resignFirstResponder());  // "ended" comes once
  EXPECT_EQ(std::count(watcher->log.begin(), watcher->log.end(), "2 ended"), 1);
  UIInjection::key(UIKey::left);
  UIInjection::text("x");
  // With no field focused the left key makes one sample. The "x" makes none, and it does not reach
  // the field either.
  EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->queuedSampleCount(), 1u);
  EXPECT_EQ(second->text()->utf8(), "");
}

TEST_F(UITextFieldTest, TheKeyboardTypesOnlyWhileAFieldHasTheFocus) {
  std::vector<bool> switched;
  UIResponder::setTextInputHandler([&](bool active) { switched.push_back(active); });
  first->becomeFirstResponder();
  second->becomeFirstResponder();
  second->resignFirstResponder();
  // The handler captures a local by reference, so it must be taken out before that local goes.
  UIResponder::setTextInputHandler(nullptr);
  // Moving straight from one field to the other switches the keyboard off and on again: true for
  // the first field, false and true for the move, false for the resign.
  EXPECT_EQ(switched, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
