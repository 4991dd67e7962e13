/*
 * Checks the rounded cells and the tiled table together, since a cell takes its look from its
 * row's place in a live table. The fixture puts the table on a window and lays it out, which makes
 * the cells; each test then changes rows, margin or selection, lays out again and compares every
 * cell with the look its place calls for. The last test compares the drawn result with a stored
 * picture.
 */
#include "social/Views/KNTableView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"
#include "social/Views/KNTableViewCell.h"
#include "social/testing/ViewGolden.h"

namespace {

// Rounded cells for sections of the given row counts, reusing its cells.
class KNTableViewTestRows : public NSObject, public UITableViewDataSource {
 public:
  NSInteger numberOfSectionsInTableView(UITableView*) override { return NSInteger(rows.size()); }
  // One entry of `rows` per section. After changing it a test must call reloadData, or the table
  // goes on with the old counts.
  NSInteger tableViewNumberOfRowsInSection(UITableView*, NSInteger section) override { return rows[size_t(section)]; }
  Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override {
    static const Ref<NSString> identifier = "KNRow"_ns;
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
      cell = makeRef<KNTableViewCell>(CGRect{{0, 0}, {300, 44}}, identifier);
      // Only newly built cells are recorded, so the size of `made` tells reuse from creation. The
      // pointers are bare: the table has to keep the cells alive.
      made.insert(cell.get());
    }
    cell->setText(NSString::stringWithUTF8String("Row " + std::to_string(path->section()) + "." + std::to_string(path->row())));
    return cell;
  }
  // A lone row, then a first, a middle and a last one: each place a cell can have.
  std::vector<NSInteger> rows{1, 3};
  std::set<UITableViewCell*> made;
};

// What a rounded cell shows of its place: corners, separator, shadow under its background.
struct CellLook {
  // Bit mask: 3 is the top pair, 12 the bottom pair, 15 all four and 0 none.
  uint32_t corners;
  bool separator;
  bool shadow;
};

void expectLook(KNTableViewCell& cell, const CellLook& look, CGFloat margin) {
  auto background = castRef<RoundedView>(cell.backgroundView());
  auto selected = castRef<RoundedView>(cell.selectedBackgroundView());
  // A failed ASSERT leaves only this helper; the calling loop goes on to the next cell.
  ASSERT_TRUE(background);
  ASSERT_TRUE(selected);
  EXPECT_EQ(background->roundedCorners(), look.corners);
  EXPECT_EQ(selected->roundedCorners(), look.corners);
  EXPECT_EQ(!cell.separator()->isHidden(), look.separator);
  // The separator was made at the cell's full width and follows the background as the margin
  // narrows it.
  EXPECT_EQ(cell.separator()->frame(), (CGRect{{0, 0}, {background->bounds().width(), 1}}));
  const CGRect frame = background->frame();
  EXPECT_EQ(frame.origin.x, margin);
  EXPECT_EQ(frame.size.width, cell.bounds().width() - margin);
  EXPECT_EQ(cell.contentView()->frame().origin.x, margin);
  const Ref<UIView> shadow = cell.viewWithTag(KNTableViewCell::kShadowTag);
  EXPECT_EQ(bool(shadow), look.shadow);
  if (shadow) {
    EXPECT_EQ(cell.subviews().front(), shadow);
    // The shadow starts 6 points above the background's lower edge and ends 4 below it: under a
    // background 44 high it runs from 38 to 48.
    EXPECT_EQ(shadow->frame(), (CGRect{{frame.origin.x, frame.maxY() - 6}, {frame.size.width, 10}}));
  }
}

class KNTableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(table);
    table->setDataSource(rows);
    // Laying out now makes the cells, so that `made` is filled before a test body starts.
    table->layoutIfNeeded();
  }

  Ref<KNTableViewCell> cellAt(NSUInteger section, NSUInteger row) const {
    // The section comes first in this helper, but the index path takes the row first. A row that
    // is off screen has no cell, so the rows under test must fit in the table.
    return castRef<KNTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section).get()));
  }

  // Each section as a lone row, or first, middle(s) and last.
  void expectEverySectionLooksRight(CGFloat margin) {
    for (NSInteger section = 0; section < table->numberOfSections(); ++section) {
      const NSInteger count = table->numberOfRowsInSection(section);
      for (NSInteger row = 0; row < count; ++row) {
        SCOPED_TRACE("section " + std::to_string(section) + " row " + std::to_string(row));
        const Ref<KNTableViewCell> cell = cellAt(NSUInteger(section), NSUInteger(row));
        ASSERT_TRUE(cell);
        const bool last = row == count - 1;
        // The lone row is tested first because it is both first and last: it must get all four
        // corners, not just the top pair.
        const CellLook look = count == 1  ? CellLook{15, false, true}
                              : row == 0 ? CellLook{3, false, false}
                              : last     ? CellLook{12, true, true}
                                         : CellLook{0, true, false};
        expectLook(*cell, look, margin);
      }
    }
  }

  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  Ref<KNTableView> table = makeRef<KNTableView>(CGRect{{0, 0}, {320, 460}});
  Ref<KNTableViewTestRows> rows = makeRef<KNTableViewTestRows>();
};

TEST_F(KNTableViewTest, CellsOfALoneRowAndOfThreeRowsBeforeAndAfterReuse) {
  expectEverySectionLooksRight(0);
  ASSERT_EQ(rows->made.size(), 4u);

  // The lone row's cell comes back as a first row, a middle one as the lone row.
  rows->rows = {3, 1};
  table->reloadData();
  table->layoutIfNeeded();
  // Still four: all rows share one identifier, so a cell can return in another place, and its
  // layout must reset corners, separator and shadow left from the old one.
  EXPECT_EQ(rows->made.size(), 4u);
  expectEverySectionLooksRight(0);
}

TEST_F(KNTableViewTest, TheLeftMarginNarrowsBackgroundContentAndShadow) {
  // The cast holds because the data source makes no other kind of cell. A changed margin marks the
  // cell for layout, which the table's layout then carries out.
  for (UITableViewCell* made : rows->made) static_cast<KNTableViewCell*>(made)->setLeftMargin(8);
  table->layoutIfNeeded();
  expectEverySectionLooksRight(8);
}

TEST_F(KNTableViewTest, ACellOutsideATableIsRoundAllOverWithAShadowAndSettles) {
  auto cell = makeRef<KNTableViewCell>(CGRect{{0, 0}, {200, 44}});
  EXPECT_TRUE(cell->textColor()->isEqual(UIColor::colorWithWhiteAlpha(32.0f / 255.0f, 1).get()));
  auto holder = makeRef<UIView>(CGRect{{0, 0}, {200, 100}});
  holder->addSubview(cell);
  cell->layoutIfNeeded();
  // The first pass installs the backgrounds and the shadow, which asks for another layout; the
  // second finds them in place and changes nothing.
  cell->layoutIfNeeded();
  expectLook(*cell, {15, false, true}, 0);
  // Once laid out it stays so: its layout asks for no other.
  EXPECT_FALSE(cell->needsLayout());
  // Selection turns the labels' white shadow clear but leaves its offset alone.
  cell->setSelected(true);
  cell->layoutIfNeeded();
  cell->layoutIfNeeded();
  for (const Ref<UIView>& subview : cell->contentView()->subviews()) {
    if (auto* label = dynamic_cast<UILabel*>(subview.get())) {
      EXPECT_EQ(label->shadowOffset(), (CGSize{0, 1}));
      EXPECT_TRUE(label->shadowColor()->isEqual(UIColor::clearColor().get()));
    }
  }
}

TEST_F(KNTableViewTest, AProgramCallNeverScrollsIt) {
  EXPECT_EQ(table->style(), UITableViewStyleGrouped);
  table->setContentOffsetAnimated({0, 40}, true);
  table->setContentOffsetAnimated({0, 40}, false);
  // Time for an animated scroll to move the table, if one had been started.
  scope.runFor(1);
  EXPECT_EQ(table->contentOffset(), (CGPoint{0, 0}));
}

// An opaque 16 by 16 tile: the lighter colour all over, then two darker squares of 8 on one
// diagonal, so that repeated tiles join into an unbroken checkerboard.
Ref<UIImage> checkerTile() {
  Ref<CGContext> context = CGContext::createBitmap(16, 16, CGColorModel::rgba);
  context->setFillColor({0.55f, 0.6f, 0.7f, 1});
  context->fillRect({{0, 0}, {16, 16}});
  context->setFillColor({0.45f, 0.5f, 0.6f, 1});
  context->fillRect({{0, 0}, {8, 8}});
  context->fillRect({{8, 8}, {8, 8}});
  return UIImage::imageWithCGImage(context->createImage());
}

TEST_F(KNTableViewTest, DrawsRoundedRowsOverTheTiledBackground) {
  rows->rows = {1, 3};
  table->setFrame(CGRect{{0, 0}, {240, 250}});
  table->setBackgroundImage(checkerTile());
  EXPECT_TRUE(table->backgroundColor()->isEqual(UIColor::clearColor().get()));
  table->reloadData();
  table->layoutIfNeeded();
  // The second pass lets cells settle whose first layout installed their backgrounds, so the
  // picture is taken of the final state.
  table->layoutIfNeeded();
  expectViewMatchesGolden(*table, "kn_table.png");
}

}  // namespace
