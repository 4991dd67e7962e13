/*
 * Renders short strings into small bitmaps and checks which pixels light up against the sizes that
 * measurement reports. The drawing tests mostly paint white on black grey bitmaps and reduce the
 * result to a bounding box or a count of lit pixels, so they check where ink lands, not its exact
 * shape. Line heights are measured from the font under test and then serve as the unit for
 * expected heights. Bitmaps are made larger than the text's rectangle where overflow must be
 * visible.
 */
#include "platform/graphics/UIStringDrawing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kPangram = "The quick brown fox jumps over the lazy dog";

// The start values are inverted, so the first lit pixel sets all four through min and max: a lone
// pixel at (3, 5) gives 3, 5, 3, 5.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;  // inclusive; maxX < 0 when nothing is lit
  bool empty() const { return maxX < 0; }
};

// The pixels of a grey bitmap above `threshold`.
Box litBox(const CGContext& context, int threshold = 40) {
  // One byte per pixel, rows packed without padding and the top row first, whichever origin the
  // context draws with; the index below relies on all of it.
  std::vector<uint8_t> grey = context.pixelBytes();
  Box box;
  for (int y = 0; y < context.height(); ++y)
    for (int x = 0; x < context.width(); ++x)
      if (grey[size_t(y) * context.width() + x] > threshold) {
        box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
      }
  return box;
}

// Uses the same cut-off of 40 as litBox by default. It counts bytes, so the result is a number of
// pixels for grey bitmaps only.
int litCount(const CGContext& context) {
  int count = 0;
  for (uint8_t value : context.pixelBytes()) count += value > 40;
  return count;
}

// The origin changes only how drawing coordinates map to the bitmap. White fill gives the text the
// highest grey value, well above the thresholds used here.
Ref<CGContext> whiteOnBlack(int width, int height, CGOrigin origin = CGOrigin::topLeft) {
  Ref<CGContext> context = CGContext::createBitmap(width, height, CGColorModel::grey, origin);
  context->setGrayFillColor(1, 1);
  return context;
}

TEST(UIStringDrawingTest, MeasuredSizesArePinned) {
  // Whole points of the pinned fonts: any change of font, hinting or layout shows here.
  struct Case {
    const char* face;
    CGFloat size;
    const char* text;
    CGSize expected;
  } cases[] = {
      {"HelveticaNeue", 16, "Hello, World 1234", {127, 18}},
      {"HelveticaNeue-Bold", 16, "Hello, World 1234", {134, 18}},
      {"HelveticaNeue", 12, kPangram, {238, 14}},
      {"HelveticaNeue-Bold", 18, "1,234,567", {81, 21}},
      {"Helvetica-Bold", 11, "Player One", {58, 13}},
  };
  for (const Case& c : cases) {
    Ref<UIFont> font = UIFont::fontWithNameSize(c.face, c.size);
    // Stops the test when a face is missing, because the font is dereferenced next.
    ASSERT_TRUE(font);
    CGSize size = UIStringDrawing::sizeWithFont(c.text, *font);
    EXPECT_EQ(size, c.expected) << c.face << " " << c.size << " \"" << c.text << "\": " << size.width << " x " << size.height;
  }
}

TEST(UIStringDrawingTest, WidthGrowsWithSizeAndWeight) {
  CGSize regular = UIStringDrawing::sizeWithFont(kPangram, *UIFont::fontWithNameSize("HelveticaNeue", 12));
  CGSize doubled = UIStringDrawing::sizeWithFont(kPangram, *UIFont::fontWithNameSize("HelveticaNeue", 24));
  CGSize bold = UIStringDrawing::sizeWithFont(kPangram, *UIFont::fontWithNameSize("HelveticaNeue-Bold", 12));
  // Widths are rounded up to whole points before they are compared, hence the slack: a true width
  // of 237.3 gives 238, doubled 476, while 474.6 gives 475.
  EXPECT_NEAR(doubled.width, 2 * regular.width, 2);  // no hinting: widths scale linearly
  EXPECT_GT(bold.width, regular.width);
  EXPECT_EQ(UIStringDrawing::sizeWithFont("", *UIFont::systemFontOfSize(12)).width, 0);
}

TEST(UIStringDrawingTest, ConstrainedSizesWrapTruncateAndStopAtTheHeight) {
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
  CGFloat line = UIStringDrawing::sizeWithFont("Hg", *font).height;
  // Each case pairs a limit with the number of lines expected. A height of 5 is less than one line
  // and still yields one; clip stays at one line although 1000 points are free; two lines of
  // height cut the four wrapped lines to two.
  struct Case {
    CGSize constraint;
    UILineBreakMode mode;
    int lines;
  } cases[] = {
      {{100, 1000}, UILineBreakMode::wordWrap, 4},      {{100, 1000}, UILineBreakMode::characterWrap, 4},
      {{100, 2 * line}, UILineBreakMode::wordWrap, 2},  {{100, 2 * line}, UILineBreakMode::tailTruncation, 2},
      {{100, 5}, UILineBreakMode::wordWrap, 1},         {{100, 1000}, UILineBreakMode::clip, 1},
      {{100, 1000}, UILineBreakMode::middleTruncation, 4},
  };
  for (const Case& c : cases) {
    CGSize size = UIStringDrawing::sizeWithFont(kPangram, *font, c.constraint, c.mode);
    EXPECT_LE(size.width, c.constraint.width) << int(c.mode);
    // `line` is already rounded up, so its multiple can overshoot by up to a point per line: at
    // 18.4 points a line, 4 * 19 is 76 while the four lines rounded once are 74.
    EXPECT_NEAR(size.height, c.lines * line, c.lines) << int(c.mode) << " in " << c.constraint.height;
  }
  // One line no wider than asked: truncated with an ellipsis, or cut.
  for (UILineBreakMode mode : {UILineBreakMode::tailTruncation, UILineBreakMode::clip, UILineBreakMode::wordWrap})
    EXPECT_EQ(UIStringDrawing::sizeWithFont(kPangram, *font, 100, mode), (CGSize{100, line}));
  // Text that fits keeps its own width instead of being widened to the limit.
  EXPECT_EQ(UIStringDrawing::sizeWithFont("Hi", *font, 100, UILineBreakMode::clip),
            UIStringDrawing::sizeWithFont("Hi", *font));
}

TEST(UIStringDrawingTest, DrawnTextStaysInItsMeasuredBox) {
  Ref<UIFont> font = UIFont::fontWithNameSize("HelveticaNeue-Bold", 16);
  CGSize size = UIStringDrawing::sizeWithFont("Score 42", *font);
  Ref<CGContext> context = whiteOnBlack(200, 60);
  CGSize drawn = UIStringDrawing::drawAtPoint(*context, "Score 42", {10, 20}, *font);
  EXPECT_EQ(drawn, size);
  Box box = litBox(*context);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.minX, 10);
  EXPECT_GE(box.minY, 20);
  // The box is inclusive, so the comparison is strict: with a width of 60 the last column allowed
  // is 69.
  EXPECT_LT(box.maxX, 10 + int(size.width));
  EXPECT_LT(box.maxY, 20 + int(size.height));
  EXPECT_GT(box.maxX - box.minX, int(size.width) - 6);  // and fills it across
}

TEST(UIStringDrawingTest, AlignmentPlacesEachLineInTheRectangle) {
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(14);
  struct Case {
    UITextAlignment alignment;
    // Multiplying the measured difference by this sign makes left and right alignment pass the
    // same "greater than" check.
    int expectedLeftMinusRight;  // margin difference, sign only
  } cases[] = {{UITextAlignment::left, -1}, {UITextAlignment::center, 0}, {UITextAlignment::right, 1}};
  for (const Case& c : cases) {
    Ref<CGContext> context = whiteOnBlack(200, 30);
    UIStringDrawing::drawInRect(*context, "Menu", CGRectMake(0, 0, 200, 30), *font, UILineBreakMode::wordWrap, c.alignment);
    Box box = litBox(*context);
    // Column 199 is the last one, so both margins count empty columns. Left-aligned text with
    // margins of 1 and 160 gives -159, and times -1 that is 159, above the 100 required.
    int left = box.minX, right = 199 - box.maxX, difference = left - right;
    // Zero carries no sign to multiply by, so centring is checked by size instead; the 3 columns
    // allow for uneven space beside the glyphs and for rounding.
    if (c.expectedLeftMinusRight == 0)
      EXPECT_LE(std::abs(difference), 3) << left << " " << right;
    else
      EXPECT_GT(difference * c.expectedLeftMinusRight, 100) << left << " " << right;
  }
}

TEST(UIStringDrawingTest, WrappingDrawsOnlyTheLinesThatFitAndTruncationEndsInside) {
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
  CGFloat line = UIStringDrawing::sizeWithFont("Hg", *font).height;
  Ref<CGContext> tall = whiteOnBlack(100, 200);
  CGSize drawn = UIStringDrawing::drawInRect(*tall, kPangram, CGRectMake(0, 0, 100, 200), *font);
  // Ink from three lines would end above 3 * line and fail, so the tolerance of one line still
  // proves that a fourth was drawn.
  EXPECT_NEAR(litBox(*tall).maxY, 4 * line, line);

  // The bitmap is far taller than the rectangle, so a third line would land on real pixels and be
  // noticed.
  Ref<CGContext> twoLines = whiteOnBlack(100, 200);
  drawn = UIStringDrawing::drawInRect(*twoLines, kPangram, CGRectMake(0, 0, 100, 2 * line), *font,
                                      UILineBreakMode::tailTruncation);
  EXPECT_EQ(drawn.height, 2 * line);
  EXPECT_LT(litBox(*twoLines).maxY, 2 * line);

  // Wider than the 60-point rectangle for the same reason: ink past the edge would show.
  Ref<CGContext> clipped = whiteOnBlack(200, 30);
  UIStringDrawing::drawInRect(*clipped, kPangram, CGRectMake(0, 0, 60, 30), *font, UILineBreakMode::clip);
  EXPECT_LT(litBox(*clipped).maxX, 60);
  EXPECT_GT(litBox(*clipped).maxX, 50);  // cut at the edge, not at a word
}

TEST(UIStringDrawingTest, YUpContextsShowTextUpsideDownAsThePlatformDoes) {
  // The texture code flips first; without the flip the text hangs below the origin, mirrored.
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
  // With y up, the rectangle's origin is the bottom edge of the bitmap, which is read back as the
  // last rows.
  Ref<CGContext> unflipped = whiteOnBlack(100, 40, CGOrigin::bottomLeft);
  UIStringDrawing::drawInRect(*unflipped, "T", CGRectMake(0, 0, 100, 40), *font);
  Box box = litBox(*unflipped);
  ASSERT_FALSE(box.empty());
  EXPECT_GT(box.minY, 20);  // in the bottom rows

  Ref<CGContext> flipped = whiteOnBlack(100, 40, CGOrigin::bottomLeft);
  // The translation must come first. Together the two calls map y to 40 - y, so 0 lands at the top
  // edge; in the other order y would become -(y + 40), outside the bitmap.
  flipped->translateCTM(0, 40);
  flipped->scaleCTM(1, -1);
  UIStringDrawing::drawInRect(*flipped, "T", CGRectMake(0, 0, 100, 40), *font);
  Box upright = litBox(*flipped);
  EXPECT_LT(upright.maxY, 20);
  // A "T" has its bar on top: the top row of its box is the widest.
  std::vector<uint8_t> grey = flipped->pixelBytes();
  int top = 0, bottom = 0;
  // Looks one row inside each end of the box, since the outermost rows may be only faintly covered
  // by antialiasing.
  for (int x = 0; x < 100; ++x) top += grey[size_t(upright.minY + 1) * 100 + x] > 40, bottom += grey[size_t(upright.maxY - 1) * 100 + x] > 40;
  EXPECT_GT(top, 2 * bottom);
}

TEST(UIStringDrawingTest, StrokeShadowAndColourComeFromTheContext) {
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(20);
  // Every mode gets a fresh bitmap, so the counts can be compared. The stroke is white too, so
  // outline pixels count as lit just as filled ones do.
  auto draw = [&](CGTextDrawingMode mode) {
    Ref<CGContext> context = whiteOnBlack(120, 40);
    context->setGrayStrokeColor(1, 1);
    context->setTextDrawingMode(mode);
    UIStringDrawing::drawAtPoint(*context, "808", {4, 4}, *font);
    return litCount(*context);
  };
  int filled = draw(CGTextDrawingMode::fill), stroked = draw(CGTextDrawingMode::stroke),
      both = draw(CGTextDrawingMode::fillStroke);
  EXPECT_GT(stroked, 0);
  // An outline straddles the glyph's edge: it adds pixels outside the fill but leaves the inside
  // of thick strokes empty, so both together exceed either alone.
  EXPECT_GT(both, filled);
  EXPECT_GT(both, stroked);
  EXPECT_EQ(draw(CGTextDrawingMode::invisible), 0);

  Ref<CGContext> colour = CGContext::createBitmap(120, 40, CGColorModel::rgba, CGOrigin::topLeft);
  colour->setFillColor({1, 1, 1, 1});
  colour->setShadow({0, 4}, {1, 0, 0, 1});
  UIStringDrawing::drawAtPoint(*colour, "I", {10, 4}, *font);
  std::vector<uint8_t> rgba = colour->pixelBytes();
  int whiteBottom = 0, redBottom = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * 120 + x) * 4];
      // White has high red and green, the shadow high red only. Blended edge pixels with green
      // between the two limits count as neither.
      if (p[0] > 200 && p[1] > 200) whiteBottom = std::max(whiteBottom, y);
      if (p[0] > 200 && p[1] < 40) redBottom = std::max(redBottom, y);
    }
  // The shadow has the glyph's shape, so its lowest row is lower by exactly the vertical offset.
  EXPECT_EQ(redBottom, whiteBottom + 4);
}

TEST(UIStringDrawingTest, BrokenUTF8IsMeasuredNotRefused) {
  Ref<UIFont> font = UIFont::systemFontOfSize(14);
  // 0xff and 0xfe never occur in valid UTF-8; the greater width shows that they take up space and
  // do not end the text. The literal is split because "c" and "d" would otherwise be read as
  // digits of the hex escape.
  EXPECT_GT(UIStringDrawing::sizeWithFont(std::string("ab\xff\xfe" "cd"), *font).width,
            UIStringDrawing::sizeWithFont("abcd", *font).width);
}

}  // namespace
