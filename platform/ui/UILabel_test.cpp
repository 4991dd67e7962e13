/*
 * Checks labels and buttons through their visible results rather than their internals. One test
 * renders a label to an image and scans its pixels for the rows that hold text. The others call
 * sizeToFit or change a control's state, then compare frames, titles and colours, so each step
 * builds on the frame or state left by the one before.
 */
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// First and last rows of the image holding a dark pixel (text drawn black on white).
std::pair<int, int> inkedRows(const CGImage& image) {
  // Pixels take four bytes and rows follow each other without padding, so in an image 120 wide the
  // pixel at x 3, y 2 starts at byte (240 + 3) * 4 = 972. Only its red byte is read, which is
  // enough for black on white.
  const std::vector<uint8_t> rgba = image.rgbaBytes(AlphaLayout::straight);
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (rgba[(size_t(y) * image.width() + x) * 4] < 128) {
        // The first inked row is kept while last moves down with each new one. An image without
        // ink leaves both at -1.
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

TEST(UILabel, LinesAreCentredVertically) {
  UITestScope scope;
  for (const NSInteger lines : {1, 2}) {
    const auto label = makeRef<UILabel>(CGRectMake(0, 0, 120, 100));
    label->setNumberOfLines(lines);
    label->setLineBreakMode(UILineBreakMode::wordWrap);
    label->setText(makeRef<NSString>(lines == 1 ? "Bop" : "Bop bop bop bop bop bop"));
    const Ref<CGImage> image = CGImageFromView(label.get());
    ASSERT_TRUE(image);
    const auto [top, bottom] = inkedRows(*image);
    // Stops on a blank image, whose -1 would make the margins below meaningless. Rows run from 0
    // to 99, so 99 - bottom counts the blank rows under the text.
    ASSERT_GE(top, 0) << lines;
    // Ascenders and descenders are unequal, so allow a few points between the two margins.
    EXPECT_NEAR(top, 99 - bottom, 6) << lines;
  }
}

TEST(UILabel, SizeToFitWrapsAMultiLineLabelWithinItsWidth) {
  const auto label = makeRef<UILabel>(CGRectMake(10, 20, 80, 10));
  label->setText(makeRef<NSString>("one two three four five six"));
  label->sizeToFit();
  const CGFloat oneLine = label->frame().height();
  EXPECT_GT(label->frame().width(), 80);  // one line grows as wide as the text
  // The first sizeToFit widened the frame, so the 80 points must be put back to give the wrapping
  // its limit.
  label->setFrame(CGRectMake(10, 20, 80, 10));
  label->setNumberOfLines(0);
  label->setLineBreakMode(UILineBreakMode::wordWrap);
  label->sizeToFit();
  EXPECT_LE(label->frame().width(), 80);
  EXPECT_GE(label->frame().height(), 3 * oneLine);
  EXPECT_EQ(label->frame().minX(), 10);
  label->setNumberOfLines(2);
  label->sizeToFit();
  // The text needs three lines or more at this width, so this shows that the line count caps the
  // height.
  EXPECT_LE(label->frame().height(), 2 * oneLine + 1);
}

TEST(UIButton, StatesFallBackToNormalAndSizeIncludesTheInsets) {
  const auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setTitleForState(makeRef<NSString>("Play"), UIControlStateNormal);
  button->setTitleForState(makeRef<NSString>("Playing"), UIControlStateSelected);
  button->setTitleColorForState(UIColor::redColor(), UIControlStateHighlighted);
  EXPECT_EQ(button->currentTitle()->utf8(), "Play");
  button->setHighlighted(true);
  // Highlighted has a colour of its own but no title, so only the title falls back to normal.
  EXPECT_EQ(button->currentTitle()->utf8(), "Play");
  EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(UIColor::redColor().get()));
  button->setHighlighted(false);
  button->setSelected(true);
  EXPECT_EQ(button->titleLabel()->text()->utf8(), "Playing");
  EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(UIColor::whiteColor().get()));
  button->setSelected(false);
  button->sizeToFit();
  const CGSize plain = button->frame().size;
  button->setContentEdgeInsets(UIEdgeInsetsMake(-5, 20, 0, 0));
  button->sizeToFit();
  EXPECT_EQ(button->frame().width(), plain.width + 20);
  EXPECT_EQ(button->frame().height(), plain.height - 5);
  button->setContentEdgeInsets(UIEdgeInsetsMake(-20, 20, 0, 0));
  button->setFrame(CGRectMake(0, 0, 200, 52));
  button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
  button->layoutIfNeeded();
  EXPECT_EQ(button->titleLabel()->frame().minX(), 20);
  // The button is 52 high, so 26 is its middle. A top inset of -20 stretches the content area from
  // -20 to 52, whose middle is 16.
  EXPECT_LT(button->titleLabel()->frame().midY(), 26);  // the top inset lifts it
}

}  // namespace
