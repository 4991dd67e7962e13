/*
 * Runs a table view inside a window against a data source that records the cells it had to make
 * and the rows that were selected. The fixture lays out a table of 1000 rows; tests then change
 * the data, offset or frame, or inject touches, and compare the table's answers with numbers
 * worked out by hand. One object serves as data source and delegate, so a test changes its public
 * fields and calls reloadData to have them taken up. Injected touches use screen positions, which
 * lie 20 below the table's own.
 */
#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/UIInjection.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

// A cell whose layout asks the table where it is, as the grouped rounded cells do.
class AskingCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override {
    UITableViewCell::layoutSubviews();
    auto* table = dynamic_cast<UITableView*>(superview().get());
    // The table has to know the cell's row already while the cell is laying out. Without a table
    // as superview, or without a path for this cell, both fields become -1.
    const Ref<NSIndexPath> path = table ? table->indexPathForCell(this) : nullptr;
    seenRow = path ? NSInteger(path->row()) : -1;
    seenRowCount = path ? table->numberOfRowsInSection(NSInteger(path->section())) : -1;
  }
  // The start value -2 tells a cell that was never laid out from one whose layout found no row,
  // which gives -1.
  NSInteger seenRow = -2;
  NSInteger seenRowCount = -2;
};

class Rows : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
 public:
  NSInteger numberOfSectionsInTableView(UITableView*) override { return NSInteger(rows.size()); }
  NSInteger tableViewNumberOfRowsInSection(UITableView*, NSInteger section) override { return rows[size_t(section)]; }
  Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override {
    static const Ref<NSString> identifier = "Row"_ns;
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier);
    // A cell is made only when the pool has none to give, so the size of the set tells how well
    // cells are reused. The set holds plain pointers for counting and keeps no cell alive.
    if (!cell) {
      cell = makeRef<AskingCell>(CGRectMake(0, 0, 320, 44), identifier);
      made.insert(cell.get());
    }
    cell->setText(NSString::stringWithUTF8String("Row " + std::to_string(path->row())));
    return cell;
  }
  CGFloat tableViewHeightForRowAtIndexPath(UITableView* table, NSIndexPath* path) override {
    // Heights repeat within each section: with {30, 50}, rows 0, 1 and 2 are 30, 50 and 30 high.
    // An empty list leaves the table's own row height in force.
    return rowHeights.empty() ? table->rowHeight() : rowHeights[path->row() % rowHeights.size()];
  }
  Ref<UIView> tableViewViewForFooterInSection(UITableView*, NSInteger) override {
    return footers ? makeRef<UIView>(CGRectMake(0, 0, 10, 30)) : nullptr;
  }
  void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath* path) override { selected.push_back(NSInteger(path->row())); }

  // One entry for each section, holding its row count; the default is a single section of 1000
  // rows.
  std::vector<NSInteger> rows{1000};
  std::vector<CGFloat> rowHeights;
  bool footers = false;
  std::set<UITableViewCell*> made;
  std::vector<NSInteger> selected;
};

class UITableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(table);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
  }

  // Every row crossing the screen, and only those, has a cell placed at the row's rectangle.
  // `around` limits the rows looked at to those near the offset, in rows of the default height.
  void expectCellsForExactlyTheRowsOnScreen(NSInteger around = 1 << 20) {
    const CGFloat top = table->contentOffset().y, bottom = top + table->bounds().height();
    // The row nearest the top is estimated from the default height and counted from the start of
    // the content, so a small `around` suits one section of default rows. The default of 1 << 20
    // takes in every row of the tables used here.
    const NSInteger near = NSInteger(top / UITableView::kDefaultRowHeight);
    size_t onScreen = 0;
    for (NSInteger section = 0; section < table->numberOfSections(); ++section) {
      const NSInteger count = table->numberOfRowsInSection(section);
      for (NSInteger row = std::max<NSInteger>(0, near - around); row < std::min(count, near + around); ++row) {
        const auto path = NSIndexPath::indexPathForRowInSection(NSUInteger(row), NSUInteger(section));
        const CGRect rect = table->rectForRowAtIndexPath(path.get());
        const Ref<UITableViewCell> cell = table->cellForRowAtIndexPath(path.get());
        // Both comparisons are strict, so a row that only touches an edge is off the screen: at
        // offset 44, row 0 ends at 44 and must have no cell.
        const bool visible = rect.maxY() > top && rect.minY() < bottom;
        ASSERT_EQ(bool(cell), visible) << "row " << row << " at offset " << top;
        if (!cell) continue;
        ++onScreen;
        EXPECT_EQ(cell->frame(), rect);
        EXPECT_EQ(cell->superview(), table);
        EXPECT_TRUE(table->indexPathForCell(cell.get())->isEqual(path.get()));
      }
    }
    // Catches cells kept for rows outside the range looked at above, which the loop itself would
    // miss.
    EXPECT_EQ(table->visibleCells().size(), onScreen);
  }

  // Declared first, so the scope is set up before the window and table are made and is destroyed
  // after them.
  UITestScope scope;
  Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
  Ref<UITableView> table = makeRef<UITableView>(CGRectMake(0, 20, 320, 460));
  Ref<Rows> rows = makeRef<Rows>();
};

TEST_F(UITableViewTest, AThousandRowsScrolledEndToEndUseTheCellsOfOneScreen) {
  EXPECT_FLOAT_EQ(table->contentSize().height, 44000);
  // 460 / 44 rows, and one more where a row is cut at each edge.
  const size_t mostOnScreen = 12;
  const CGFloat end = table->contentSize().height - table->bounds().height();
  // 7 and 44 share no factor, so the steps cut the rows at every whole-point position. The last
  // step lands exactly on the end: 44000 - 460 = 43540 = 7 * 6220.
  for (CGFloat y = 0; y <= end; y += 7) {
    table->setContentOffset({0, y});
    expectCellsForExactlyTheRowsOnScreen(16);
    // A failed ASSERT in the helper returns from the helper alone, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
  EXPECT_LE(rows->made.size(), mostOnScreen + 2);
  // Each cell ever made must be either on the screen or in the pool, so none is lost along the
  // way.
  EXPECT_EQ(rows->made.size(), table->visibleCells().size() + table->pooledCellCount());
}

TEST_F(UITableViewTest, HeightsFootersAndReloadFollowTheDelegate) {
  rows->rows = {3, 2};
  rows->rowHeights = {30, 50};
  rows->footers = true;
  table->reloadData();
  // Rows 30, 50, 30 then a 30 footer; rows 30, 50 then a 30 footer.
  EXPECT_FLOAT_EQ(table->contentSize().height, 110 + 30 + 80 + 30);
  // Section 1 starts at 110 + 30 = 140 and its row 0 is 30 high, which puts row 1 at 170.
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 1).get()), CGRectMake(0, 170, 320, 50));
  expectCellsForExactlyTheRowsOnScreen();
  const size_t made = rows->made.size();
  table->reloadData();
  EXPECT_EQ(rows->made.size(), made);  // the same cells again, from the pool
  EXPECT_EQ(table->numberOfSections(), 2);
}

TEST_F(UITableViewTest, ContentWidthFollowsTheTableAndASidewaysDragMovesNothing) {
  for (const CGFloat width : {200.0f, 320.0f}) {
    table->setFrame(CGRectMake(0, 20, width, 460));
    table->layoutIfNeeded();
    EXPECT_FLOAT_EQ(table->contentSize().width, width);
    UIInjection::touch(1, UITouchPhaseBegan, {100, 200});
    for (CGFloat x = 90; x >= 10; x -= 10) UIInjection::touch(1, UITouchPhaseMoved, {x, 200});
    UIInjection::touch(1, UITouchPhaseEnded, {10, 200});
    // Time runs on after the finger lifts, so sideways gliding would show up as well as movement
    // during the drag.
    scope.runFor(2);
    EXPECT_FLOAT_EQ(table->contentOffset().x, 0) << width;
  }
}

TEST_F(UITableViewTest, GroupedRowsAreInsetAtBothSides) {
  auto grouped = makeRef<UITableView>(CGRectMake(0, 0, 320, 460), UITableViewStyleGrouped);
  window->addSubview(grouped);
  grouped->setDataSource(rows);
  grouped->layoutIfNeeded();
  // The width is 320 less 10 at each side. No delegate is set on this table, so the rows keep the
  // default height of 44.
  EXPECT_EQ(grouped->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0).get()),
            CGRectMake(10, UITableView::kGroupedSectionSpacing, 300, 44));
}

TEST_F(UITableViewTest, CellsLayOutKnowingTheirRow) {
  table->setContentOffset({0, 44 * 500});
  // Runs the layout left pending by the jump to row 500, so the cells have recorded their rows
  // before they are read.
  UIDisplayPass::shared().runPass();
  for (const Ref<UITableViewCell>& cell : table->visibleCells()) {
    auto* asking = static_cast<AskingCell*>(cell.get());
    EXPECT_EQ(asking->seenRow, NSInteger(table->indexPathForCell(cell.get())->row()));
    EXPECT_EQ(asking->seenRowCount, 1000);
  }
}

TEST_F(UITableViewTest, ATapSelectsItsRowAndADragSelectsNothing) {
  // Row 2 lies at 88…132 in the table, 108…152 on the screen.
  UIInjection::tap(1, {160, 130});
  EXPECT_EQ(rows->selected, std::vector<NSInteger>{2});
  EXPECT_EQ(table->indexPathForSelectedRow()->row(), 2u);
  EXPECT_TRUE(table->cellForRowAtIndexPath(table->indexPathForSelectedRow().get())->isSelected());

  table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), true);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0).get())->isSelected());

  // The earlier tap is cleared away, so anything found in the list afterwards came from the drag.
  rows->selected.clear();
  UIInjection::touch(1, UITouchPhaseBegan, {160, 300});
  scope.runFor(0.2);
  for (int y = 290; y >= 200; y -= 10) UIInjection::touch(1, UITouchPhaseMoved, {160, CGFloat(y)});
  UIInjection::touch(1, UITouchPhaseEnded, {160, 200});
  EXPECT_TRUE(rows->selected.empty());
  for (const Ref<UITableViewCell>& cell : table->visibleCells()) EXPECT_FALSE(cell->isHighlighted());
}

TEST_F(UITableViewTest, ADragGoesOnAfterTheRowItStartedOnHasLeft) {
  // Row 10 lies under the finger; the finger goes up past the top of the screen, so the row
  // leaves the table and its cell goes to the pool while the drag goes on.
  UIInjection::touch(1, UITouchPhaseBegan, {160, 460});
  scope.runFor(0.2);
  for (int y = 450; y >= -300; y -= 10) UIInjection::touch(1, UITouchPhaseMoved, {160, CGFloat(y)});
  // Row 10 spans 440 to 484 in the content, well above the offset of 760 reached here.
  EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(10, 0).get()));
  // The finger went from 460 to -300, and all 760 points of that count towards the offset.
  EXPECT_FLOAT_EQ(table->contentOffset().y, 760);
  // The touch must stay live although the cell it began on is no longer in the table.
  EXPECT_EQ(touchRouterLiveTouchCount(), 1u);
  // The finger rests before it lifts, and the offset must then stay at 760 with no gliding after
  // the release.
  scope.runFor(0.2);
  UIInjection::touch(1, UITouchPhaseEnded, {160, -300});
  scope.runFor(1);
  EXPECT_FLOAT_EQ(table->contentOffset().y, 760);
  EXPECT_TRUE(rows->selected.empty());
}

}  // namespace
