// The song information box: its label layout for short and long texts, and its drawing against
// golden images (BOPBOP_WRITE_GOLDEN=1 writes them afresh).

#include "gameplay/BBHInfoBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gameplay/testing/TestFiles.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"
#include "platform/ui/CGImageFromView.h"
#include "songs/BBHTrack.h"
#include "songs/testing/SongPackageFixture.h"

namespace {

// The short pair fits one line each and the long pair wraps; the two layout tests depend on this.
constexpr char kShortTitle[] = "Neon Nights";
constexpr char kShortArtist[] = "The Paper Lanterns";
constexpr char kLongTitle[] = "A Very Long Song Title That Keeps Going Well Past The Edge Of The Box";
constexpr char kLongArtist[] = "An Orchestra Of Many Players With A Name That Needs Two Lines";

class BBHInfoBoxTest : public SongPackageFixture {
 protected:
  // The base fixture runs first, as the image goes into its bundle_ directory. The image must
  // exist before a box is built, since the constructor loads it.
  void SetUp() override {
    SongPackageFixture::SetUp();
    writeBackgroundImage();
  }

  static Ref<UIView> boxFor(const char* title, const char* artist) {
    const auto track = makeRef<BBHTrack>();
    track->setTitle(NSString::stringWithUTF8String(title));
    track->setArtist(NSString::stringWithUTF8String(artist));
    return castRef<UIView>(BBHInfoBox::infoBoxWithTrack(track));
  }

  // A dark button with a light rim, as the bundle's image might be.
  void writeBackgroundImage() const {
    // Drawn at the box's own size, so it is not scaled; the second rectangle leaves a rim 3 pixels
    // wide.
    const auto context = CGContext::createBitmap(255, 116, CGColorModel::rgba, CGOrigin::topLeft);
    context->setFillColor(CGColor{0.8, 0.8, 0.9, 1});
    context->fillRect(CGRectMake(0, 0, 255, 116));
    context->setFillColor(CGColor{0.1, 0.15, 0.4, 1});
    context->fillRect(CGRectMake(3, 3, 249, 110));
    const auto bytes = PNGCodec::encode(*context->createImage());
    writeFile(bundle_ + "/button_big.png", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(BBHInfoBoxTest, ShortTextsSitLowerInTheBox) {
  const auto box = castRef<BBHInfoBox>(boxFor(kShortTitle, kShortArtist));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->frame(), CGRectMake(0, 0, 255, 116));
  const CGRect title = box->titleFrame();
  const CGRect artist = box->artistFrame();
  EXPECT_EQ(title.minX(), 8);
  EXPECT_EQ(title.width(), 239);
  EXPECT_EQ(artist.width(), 239);
  EXPECT_LT(title.height(), 25);  // one line each
  EXPECT_LT(artist.height(), 22);
  // Room left below the unmoved artist line, shared out a third and two thirds.
  const int room = int(116 - (5 + title.height() + 2) - artist.height() - 18);
  // Confirms that these texts reach the branch that moves the frames.
  ASSERT_GT(room, 25);
  EXPECT_EQ(title.minY(), 5 + room / 3);
  EXPECT_EQ(artist.minY(), 5 + title.height() + 2 + (2 * room) / 3);
}

TEST_F(BBHInfoBoxTest, ALongTitleWrapsAndPushesTheArtistDownUnmoved) {
  const auto box = castRef<BBHInfoBox>(boxFor(kLongTitle, kLongArtist));
  ASSERT_TRUE(box);
  const CGRect title = box->titleFrame();
  const CGRect artist = box->artistFrame();
  const auto shortBox = castRef<BBHInfoBox>(boxFor(kShortTitle, kShortArtist));
  // Line counts are judged against the one-line heights of the short box, with half a line of
  // slack for spacing.
  EXPECT_GE(title.height(), 2.5 * shortBox->titleFrame().height());  // three lines or more
  EXPECT_GE(artist.height(), 1.5 * shortBox->artistFrame().height());
  // Room here is at most 25, so neither frame moves from its first place.
  EXPECT_EQ(title.minY(), 5);
  EXPECT_EQ(artist.minY(), 5 + title.height() + 2);
}

TEST_F(BBHInfoBoxTest, TheBoxDrawsAsTheGoldenImages) {
  const struct {
    const char* golden;
    const char* title;
    const char* artist;
  } cases[] = {{"info_box_short.png", kShortTitle, kShortArtist}, {"info_box_long.png", kLongTitle, kLongArtist}};
  // Without the variable the golden path is taken from the working directory.
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const Ref<CGImage> image = CGImageFromView(boxFor(c.title, c.artist).get());
    ASSERT_TRUE(image);
    // Size is checked first, as the comparison below takes a fixed pixel count.
    ASSERT_EQ(image->width(), 255);
    ASSERT_EQ(image->height(), 116);
    const std::string golden = std::string(source ? source : ".") + "/gameplay/testdata/" + c.golden;
    // Writing comes before reading, so a run that writes the images compares each drawing with the
    // file it has just made.
    if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
      const auto bytes = PNGCodec::encode(*image);
      writeFile(golden, std::string(bytes.begin(), bytes.end()));
    }
    const Ref<CGImage> expected = PNGCodec::decodeFile(golden);
    ASSERT_TRUE(expected) << golden;
    // Up to 1% of the 29,580 pixels, 295 of them, may differ, which leaves room for small
    // differences in rendering.
    EXPECT_LE(differingShare(image->rgbaBytes(AlphaLayout::straight), expected->rgbaBytes(AlphaLayout::straight),
                             255 * 116),
              0.01);
  }
}

}  // namespace
