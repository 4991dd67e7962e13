// Every control in each of its states, an alert and an action sheet, composed headless and
// compared with golden screenshots (BOPBOP_WRITE_GOLDEN=1 writes them afresh).

#include <gtest/gtest.h>

#include "platform/gl/GLHeadlessContext.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/GoldenScreen.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

Ref<NSString> text(const char* utf8) { return makeRef<NSString>(utf8); }

// Builds the same sheet of controls on a 320 by 480 window for each test, so the alert and the
// action sheet are compared over the same background as the plain controls.
class UIControlsGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compositor = UICompositor::create(GLHeadlessContext::create());
    ASSERT_TRUE(compositor);
    compositor->install();
    window->setBackgroundColor(UIColor::colorWithWhiteAlpha(0.55f, 1));
    window->makeKeyAndVisible();
    buildSheet();
  }
  void TearDown() override {
    // Uninstalls the compositor first and then clears the current context, so that none stays
    // current for the next test.
    compositor->uninstall();
    GLContext::setCurrentContext(nullptr);
  }

  // Returns the view it was given, with its own type, so callers can chain a setter onto the
  // placement. Views added later lie above earlier ones where they overlap.
  template <class View>
  Ref<View> place(Ref<View> view, CGRect frame) {
    view->setFrame(frame);
    window->addSubview(view);
    return view;
  }

  // A null title sets none, as the detail disclosure buttons need.
  Ref<UIButton> button(UIButtonType type, CGRect frame, const char* title) {
    auto made = place(UIButton::buttonWithType(type), frame);
    if (title) made->setTitleForState(text(title), UIControlStateNormal);
    return made;
  }

  // The background is lighter than the window's 0.55 grey, which makes the label's whole frame
  // show in the picture, and with it any slip in alignment.
  Ref<UILabel> label(CGRect frame, const char* words) {
    auto made = place(makeRef<UILabel>(), frame);
    made->setText(text(words));
    made->setBackgroundColor(UIColor::colorWithWhiteAlpha(0.9f, 1));
    return made;
  }

  // A square of the colour inside a clear margin of a sixth of its side.
  static Ref<UIImage> drawnImage(CGSize size, ::CGColor color) {
    UIGraphicsBeginImageContext(size);
    UIGraphicsGetCurrentContext()->setFillColor(color);
    // For a 24 by 24 image the margin is 4 and the square 16 on a side; for 12 by 12 they are 2
    // and 8. The clear border reveals where the image's edges land once it is placed or stretched.
    UIGraphicsGetCurrentContext()->fillRect(
        CGRectMake(size.width / 6, size.height / 6, size.width * 2 / 3, size.height * 2 / 3));
    // Has to be read before the context ends, as ending it discards the drawing.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
  }

  void buildSheet() {
    // Buttons: normal, highlighted, disabled, selected custom, detail disclosures.
    button(UIButtonTypeRoundedRect, CGRectMake(8, 8, 72, 34), "Play");
    // States are set directly rather than by touches, so the picture doesn't depend on tracking.
    button(UIButtonTypeRoundedRect, CGRectMake(86, 8, 72, 34), "Play")->setHighlighted(true);
    button(UIButtonTypeRoundedRect, CGRectMake(164, 8, 72, 34), "Play")->setEnabled(false);
    const auto custom = button(UIButtonTypeCustom, CGRectMake(242, 8, 70, 34), "Off");
    // Title and colour belong to the selected state, so "On" replaces "Off" once setSelected runs
    // below.
    custom->setTitleForState(text("On"), UIControlStateSelected);
    custom->setTitleColorForState(UIColor::colorWithRedGreenBlueAlpha(1, 0.78f, 0.1f, 1), UIControlStateSelected);
    // An alpha of 0.8 lets the grey window show through, so blending is compared too.
    custom->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0.31f, 0, 0.48f, 0.8f));
    custom->setSelected(true);
    button(UIButtonTypeDetailDisclosure, CGRectMake(8, 48, 29, 31), nullptr);
    button(UIButtonTypeDetailDisclosure, CGRectMake(40, 48, 29, 31), nullptr)->setHighlighted(true);

    // An image view of a drawn image; a custom button with a stretched background and an image.
    const Ref<UIImage> square = drawnImage(CGSizeMake(24, 24), {0.1f, 0.7f, 0.3f, 1});
    // The frame has the image's own size, so it appears unscaled.
    place(makeRef<UIImageView>(square), CGRectMake(80, 50, 24, 24));
    const auto pictured = button(UIButtonTypeCustom, CGRectMake(242, 440, 70, 32), "Go");
    // An 8 by 8 image behind a 70 by 32 button has to be stretched, unlike the 12 by 12 image set
    // next, which is the button's content.
    pictured->setBackgroundImageForState(drawnImage(CGSizeMake(8, 8), {0.2f, 0.2f, 0.6f, 1}), UIControlStateNormal);
    pictured->setImageForState(drawnImage(CGSizeMake(12, 12), {1, 0.6f, 0, 1}), UIControlStateNormal);

    // Labels: shadow, centred bold, right, two lines, disabled, shrunk to fit.
    const auto shadowed = label(CGRectMake(112, 48, 96, 28), "Shadow");
    shadowed->setShadowColor(UIColor::whiteColor());
    shadowed->setShadowOffset(CGSizeMake(1, 1));
    const auto centred = label(CGRectMake(214, 48, 98, 28), "Centre");
    centred->setFont(UIFont::boldSystemFontOfSize(16));
    centred->setTextAlignment(UITextAlignment::center);
    label(CGRectMake(8, 84, 96, 40), "Right")->setTextAlignment(UITextAlignment::right);
    const auto wrapped = label(CGRectMake(112, 84, 96, 40), "Two lines of words");
    // Both settings are needed for this case: room for a second line, and breaks that fall between
    // words.
    wrapped->setNumberOfLines(2);
    wrapped->setLineBreakMode(UILineBreakMode::wordWrap);
    label(CGRectMake(214, 84, 46, 40), "Grey")->setEnabled(false);
    const auto shrunk = label(CGRectMake(264, 84, 48, 40), "Shrinking");
    // The word is meant to be too wide for 48 points, so the font is reduced, but to no less than
    // the minimum of 8.
    shrunk->setAdjustsFontSizeToFitWidth(true);
    shrunk->setMinimumFontSize(8);

    // Switches, segmented controls, progress bars, spinners.
    place(makeRef<UISwitch>(), CGRectMake(8, 132, 94, 27))->setOn(true);
    place(makeRef<UISwitch>(), CGRectMake(110, 132, 94, 27));
    // The two controls differ in style, tint, segment count and chosen segment: the first of three
    // here, the last of two below.
    const auto plain = place(makeRef<UISegmentedControl>(std::vector<Ref<NSString>>{text("One"), text("Two"), text("Three")}),
                             CGRectMake(8, 166, 200, 44));
    plain->setSelectedSegmentIndex(0);
    const auto bar = place(makeRef<UISegmentedControl>(std::vector<Ref<NSString>>{text("Friends"), text("All")}),
                           CGRectMake(8, 216, 134, 30));
    bar->setSegmentedControlStyle(UISegmentedControlStyleBar);
    bar->setTintColor(UIColor::colorWithRedGreenBlueAlpha(0.5f, 0.5f, 0.5f, 1));
    bar->setSelectedSegmentIndex(1);
    // The bars are both 160 wide, so 0.3 stands for about 48 points of progress and 0.8 for about
    // 128.
    place(makeRef<UIProgressView>(UIProgressViewStyleDefault), CGRectMake(150, 220, 160, 9))->setProgress(0.3f);
    place(makeRef<UIProgressView>(UIProgressViewStyleBar), CGRectMake(150, 236, 160, 11))->setProgress(0.8f);
    // The first entry names std::pair so that the list's element type can be deduced; the braced
    // entries after it convert to that type.
    for (const auto& [style, x] : {std::pair{UIActivityIndicatorViewStyleWhiteLarge, 216.0f},
                                   {UIActivityIndicatorViewStyleWhite, 260.0f}, {UIActivityIndicatorViewStyleGray, 290.0f}}) {
      const auto spinner = makeRef<UIActivityIndicatorView>(style);
      // Only the centre is set, so each spinner keeps the size that its style gives it.
      spinner->setCenter(CGPointMake(x, 186));
      window->addSubview(spinner);
      // The spinners are never started, so they must be told to stay visible; standing still also
      // keeps the picture repeatable.
      spinner->setHidesWhenStopped(false);
    }

    // Text fields: placeholder, text, secure, line and bezel borders, one editing; a text view.
    const struct {
      UITextBorderStyle border;
      const char* placeholder;
      const char* typed;
      bool secure;
    } fields[] = {{UITextBorderStyleRoundedRect, "User name", "", false},
                  {UITextBorderStyleRoundedRect, nullptr, "player1", false},
                  {UITextBorderStyleRoundedRect, nullptr, "secret", true},
                  {UITextBorderStyleLine, nullptr, "Line", false},
                  {UITextBorderStyleBezel, "Bezel", "", false}};
    // Rows are 37 apart and fields 31 high, leaving gaps of 6. The five start at 254, 291, 328,
    // 365 and 402, so the last ends at 433, just above the pictured button at 440. A sixth row
    // would run into that button's height.
    CGFloat y = 254;
    for (const auto& f : fields) {
      const auto field = place(makeRef<UITextField>(), CGRectMake(8, y, 150, 31));
      field->setBorderStyle(f.border);
      field->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
      // The placeholder cases type an empty text, since a placeholder shows only while a field has
      // none.
      if (f.placeholder) field->setPlaceholder(text(f.placeholder));
      field->setText(text(f.typed));
      field->setSecureTextEntry(f.secure);
      y += 37;
    }
    editing = place(makeRef<UITextField>(), CGRectMake(164, 254, 148, 31));
    editing->setBorderStyle(UITextBorderStyleRoundedRect);
    editing->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    editing->setText(text("Typing"));
    // Only one view can be first responder, so the editing look needs a field of its own beside
    // the column of idle ones.
    editing->becomeFirstResponder();
    // Starts level with the second field row, and its 148 points of width force the sentence to
    // wrap.
    const auto notes = place(makeRef<UITextView>(), CGRectMake(164, 291, 148, 100));
    notes->setText(text("A text view wraps its words over several lines."));
    notes->setFont(UIFont::systemFontOfSize(14));
  }

  // As the first member it is destroyed last, after the editing field, the window and the
  // compositor have been released.
  UITestScope scope;
  Ref<UICompositor> compositor;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<UITextField> editing;
};

TEST_F(UIControlsGoldenTest, EveryControlAndStateMatchesTheGoldenScreen) {
  // Time has to pass before comparing, because layout and drawing happen in a scheduled display
  // pass and not in the setters.
  scope.runFor(0.1);
  expectScreenMatchesGolden(*compositor, "controls.png");
}

TEST_F(UIControlsGoldenTest, AnAlertOverTheControlsMatchesTheGoldenScreen) {
  // The test keeps no reference to the alert after this statement, so whatever shows it has to
  // hold it while it is up.
  makeRef<UIAlertView>("Game Paused", "The song waits for you.", nullptr, "End Game",
                       std::vector<std::string>{"Volume", "Resume"})
      ->show();
  // Waits out the opening and a little more; an earlier comparison would catch the panel in
  // mid-animation.
  scope.runFor(UIModalPanel::kOpenDuration + 0.1);
  expectScreenMatchesGolden(*compositor, "alert.png");
}

TEST_F(UIControlsGoldenTest, AnActionSheetOverTheControlsMatchesTheGoldenScreen) {
  const auto sheet = makeRef<UIActionSheet>("Choose a photo", nullptr, "Cancel", "Delete Photo",
                                            std::vector<std::string>{"Take Photo", "Choose Existing Photo"});
  // The sheet is shown in the window itself, over all the controls.
  sheet->showInView(window.get());
  scope.runFor(UIModalPanel::kOpenDuration + 0.1);
  expectScreenMatchesGolden(*compositor, "action_sheet.png");
}

}  // namespace
