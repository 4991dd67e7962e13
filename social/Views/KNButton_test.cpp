/*
 * Checks how the button looks in each style, how its text and observation survive rebuilds, and
 * which photo wins when a download and a choice by hand compete. The download tests run against a
 * local HTTP server and step time forward until the image arrives. Pictures are told apart by
 * object identity or by width, so each test picks a width of its own. The shared image cache
 * outlives a single button, so the tests that download reset it when they are done with it.
 */
#include "social/Views/KNButton.h"

#include <gtest/gtest.h>

#include <optional>

#include "net/testing/TestImageBytes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/testing/UITestScope.h"
#include "social/Views/UIColor+KNButton.h"
#include "social/Views/UIImage+KNExtras.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

class KNButtonTestDelegate : public NSObject, public KNButtonDelegate {
 public:
  // Counts the calls, so a test can tell silence from a single report.
  int changes = 0;
  void buttonDidChange(KNButton*) override { ++changes; }
};

// The width serves as the picture's mark; the height is always 4.
Ref<UIImage> picture(int width) {
  const std::string png = testPNGBytes(width, 4);
  return UIImage::imageWithData(reinterpret_cast<const uint8_t*>(png.data()), png.size());
}

const char* kBundleImage = "numbers.png";  // stands in for the avatar placeholder

Ref<UIImage> libraryImageNamedForTest() { return libraryImageNamed(kBundleImage, KNButton::staticClass()); }

Ref<KNButton> makeButton() {
  auto button = makeRef<KNButton>(CGRect{{0, 0}, {120, 40}});
  // Set before any photo is asked for, because the setter itself does not rebuild.
  button->setDefaultPhotoName(kBundleImage);
  return button;
}

TEST(KNButton, EachStyleShowsItsTitleBackgroundBorderAndShadow) {
  UITestScope scope;
  Ref<UIImage> photo = picture(30);
  enum class Title { none, field, addPhoto, label };
  enum class Shown { none, photo, defaultPhoto };
  struct Case {
    int32_t style;
    bool editable;
    bool withPhoto;
    Title title;
    Shown image;
    bool border;
    bool shadowHidden;
    bool backgroundEditable;
  };
  // Styles 2 and 3 set a background image by name, yet the table expects none, so these rows rely
  // on those images not being found in the test run. In the row with the prompt, the button is
  // editable but its background is not.
  const Case cases[] = {
      {0, true, false, Title::field, Shown::none, false, false, false},
      {0, false, false, Title::field, Shown::none, false, true, false},
      {1, true, true, Title::none, Shown::photo, false, false, true},
      {1, false, true, Title::none, Shown::photo, false, false, false},
      {1, true, false, Title::addPhoto, Shown::none, false, false, false},
      {1, false, false, Title::none, Shown::defaultPhoto, false, false, false},
      {2, true, false, Title::label, Shown::none, true, true, false},
      {3, false, false, Title::label, Shown::none, true, true, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::to_string(each.style) + (each.editable ? " editable" : "") + (each.withPhoto ? " photo" : ""));
    Ref<KNButton> button = makeButton();
    button->setEditable(each.editable);
    button->setStyle(each.style);
    // Called with null too, which takes the same path as clearing a photo: the prompt if editable,
    // else the default photo.
    if (each.style == 1) button->setPhoto(each.withPhoto ? photo : nullptr);
    RoundedImageView& background = *button->backgroundView();

    auto* field = dynamic_cast<UITextField*>(button->titleView().get());
    auto* label = dynamic_cast<UILabel*>(button->titleView().get());
    switch (each.title) {
      case Title::none: EXPECT_FALSE(button->titleView()); break;
      case Title::field:
        ASSERT_TRUE(field);
        EXPECT_EQ(field->isEnabled(), each.editable);
        EXPECT_TRUE(field->textColor()->isEqual(
            (each.editable ? UIColor::colorWithWhiteAlpha(32.0f / 255.0f, 1) : UIColor::whiteColor()).get()));
        EXPECT_TRUE(background.fillColor()->isEqual(
            (each.editable ? KNButtonColors::valueButtonBackgroundColor() : UIColor::clearColor()).get()));
        break;
      case Title::addPhoto:
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text()->utf8(), "Add\nPhoto");
        EXPECT_EQ(label->numberOfLines(), 2);
        break;
      case Title::label: ASSERT_TRUE(label); break;
    }
    switch (each.image) {
      case Shown::none: EXPECT_FALSE(background.image()); break;
      // Compares the objects themselves, so a copy of the photo would not pass.
      case Shown::photo: EXPECT_EQ(background.image(), photo); break;
      case Shown::defaultPhoto: EXPECT_EQ(background.image(), libraryImageNamedForTest()); break;
    }
    if (each.image != Shown::none) {
      EXPECT_TRUE(background.maintainAspectRatio());
    }
    EXPECT_EQ(bool(background.borderColor()), each.border);
    EXPECT_EQ(button->shadowView()->isHidden(), each.shadowHidden);
    EXPECT_EQ(background.editable(), each.backgroundEditable);
    // The 10 is the default radius of RoundedView; only the photo style uses 5.
    EXPECT_EQ(background.cornerRadius(), each.style == 1 ? 5 : 10);
    EXPECT_FLOAT_EQ(button->selectedBackground()->alpha(), each.style == 1 ? 0.4f : 1);
  }
}

TEST(KNButton, RebuildsKeepTheTextQuietlyAndOnlyTheNewFieldIsHeard) {
  UITestScope scope;
  Ref<KNButton> button = makeButton();
  auto delegate = makeRef<KNButtonTestDelegate>();
  button->setDelegate(delegate);
  button->setEditable(true);
  button->setStyle(0);
  button->setText("alice"_ns);
  // Holding a reference keeps the old view alive, so its address cannot be reused and a changed
  // pointer proves a rebuild.
  Ref<UIView> old = button->titleView();

  button->setObject("anything"_ns);
  button->setDelegate(delegate);
  button->setDefaultPhotoName(kBundleImage);
  EXPECT_EQ(button->titleView(), old);  // none of these rebuild

  // The placeholder belongs to the field, so this setter rebuilds. The text must move over without
  // telling the delegate.
  button->setPlaceholder("name"_ns);
  ASSERT_NE(button->titleView(), old);
  EXPECT_EQ(button->text()->utf8(), "alice");
  EXPECT_EQ(delegate->changes, 0);
  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  // Posted for the replaced field first, which must go unheard, then for the current one, which
  // must count exactly once.
  center->postNotificationNameObject(UITextFieldTextDidChangeNotification, old);
  EXPECT_EQ(delegate->changes, 0);
  center->postNotificationNameObject(UITextFieldTextDidChangeNotification, button->titleView());
  EXPECT_EQ(delegate->changes, 1);
}

TEST(KNButton, APhotoFromAURLReplacesTheDefaultPhoto) {
  UITestScope scope;
  TemporaryHome home;
  VirtualTimeScope time;
  LoopbackHTTPServer server;
  // The served picture is 17 wide, which tells it from the placeholder shown while loading.
  server.http().Get("/avatar.png", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(testPNGBytes(17, 4), "image/png");
  });
  server.start();
  Ref<KNButton> button = makeButton();
  button->setPhotoFromURL(NSURL::URLWithString(server.url("/avatar.png")));
  EXPECT_EQ(button->style(), 1);
  // Nothing has run the clock yet, so the placeholder is still the photo.
  EXPECT_EQ(button->photo(), libraryImageNamedForTest());
  // Waits for at most 400 steps of 0.05, 20 seconds of the scope's time. If the picture never
  // comes, the check below fails instead of the test hanging.
  for (int turn = 0; turn < 400 && button->photo()->size().width != 17; ++turn) time.runFor(0.05);
  EXPECT_EQ(button->photo()->size().width, 17);
  RemoteImageCache::resetSharedCache();

  // With no URL nothing is stored as the photo, and editability alone decides between the prompt
  // and the default photo.
  for (bool editable : {true, false}) {
    Ref<KNButton> without = makeButton();
    without->setEditable(editable);
    without->setPhotoFromURL(nullptr);
    EXPECT_FALSE(without->photo());
    EXPECT_EQ(bool(without->titleView()), editable);  // "Add Photo", else the default photo
    EXPECT_EQ(without->backgroundView()->image(), editable ? nullptr : libraryImageNamedForTest());
  }
}

TEST(KNButton, APhotoSetByHandIsNotReplacedByALateDownload) {
  UITestScope scope;
  const Ref<UIImage> chosen = picture(9);
  // Both ways of overruling a download are tried: choosing a photo, and clearing the URL. Each
  // pass has its own home, clock, server and button.
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "setPhotoFromURL(nil)" : "setPhoto");
    TemporaryHome home;
    VirtualTimeScope time;
    LoopbackHTTPServer server;
    server.http().Get("/slow.png", [&server](const httplib::Request&, httplib::Response& response) {
      // Holds the answer back until release(), so the choice below is sure to come first.
      server.waitUntilReleased();
      response.set_content(testPNGBytes(23, 4), "image/png");
    });
    server.start();
    Ref<NSURL> slow = NSURL::URLWithString(server.url("/slow.png"));
    Ref<KNButton> button = makeButton();
    button->setPhotoFromURL(slow);
    if (cleared) {
      button->setPhotoFromURL(nullptr);
    } else {
      button->setPhoto(chosen);
    }
    // Let go only after the choice was made, which makes the download late.
    server.release();
    Ref<RemoteImageCache> cache = RemoteImageCache::sharedCache();
    // Waits on the cache, not on the button, because the button's photo is expected not to change.
    for (int turn = 0; turn < 400 && cache->loadingCount() > 0; ++turn) time.runFor(0.05);
    // Without this the test would also pass if the download had simply failed.
    ASSERT_TRUE(cache->containsURL(slow));  // it did arrive
    // Clearing must leave no photo at all: neither the late picture nor the placeholder shown
    // while loading.
    EXPECT_EQ(button->photo(), cleared ? nullptr : chosen);
    RemoteImageCache::resetSharedCache();
  }
}

}  // namespace
