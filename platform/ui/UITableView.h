#pragma once
// A vertical list of rows in sections, plain or grouped, asking a data source for its rows and a
// delegate for heights, section header and footer views and what a selection means. Only rows
// on screen have cells: a cell whose row leaves goes to the pool of its reuse identifier, where
// dequeueReusableCellWithIdentifier finds it again. Cells are direct subviews of the table, placed
// (frame and index path) before they lay themselves out.
//
// Sections: data source and delegate; the table; rows and cells; selection; tiling.

#include <map>
#include <string>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

enum UITableViewStyle : int32_t {
  UITableViewStylePlain = 0,
  UITableViewStyleGrouped = 1,
};

class UITableView;

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual NSInteger numberOfSectionsInTableView(UITableView*) { return 1; }
  virtual NSInteger tableViewNumberOfRowsInSection(UITableView* table, NSInteger section) = 0;
  virtual Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath* path) = 0;
};

// Heights the delegate does not give are the table's own.
class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  virtual CGFloat tableViewHeightForRowAtIndexPath(UITableView* table, NSIndexPath* path);
  virtual CGFloat tableViewHeightForHeaderInSection(UITableView* table, NSInteger section);
  virtual CGFloat tableViewHeightForFooterInSection(UITableView* table, NSInteger section);
  virtual Ref<UIView> tableViewViewForHeaderInSection(UITableView*, NSInteger) { return nullptr; }
  virtual Ref<UIView> tableViewViewForFooterInSection(UITableView*, NSInteger) { return nullptr; }
  // Nil refuses the selection; another path selects that row instead.
  virtual Ref<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView*, NSIndexPath* path);
  virtual void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath*) {}
};

class UITableView : public UIScrollView {
  BOPBOP_CLASS(UITableView, UIScrollView)

  static constexpr CGFloat kDefaultRowHeight = 44;
  static constexpr CGFloat kGroupedMargin = 10;  // grouped rows' inset at each side
  static constexpr CGFloat kGroupedSectionSpacing = 10;

  UITableView() : UITableView(CGRect{}, UITableViewStylePlain) {}
  explicit UITableView(CGRect frame) : UITableView(frame, UITableViewStylePlain) {}
  UITableView(CGRect frame, UITableViewStyle style);

  // ---- data source and delegate (weak; objects implementing the interfaces above) ----
  id dataSource() const { return dataSource_.lock(); }
  void setDataSource(const id& dataSource);
  void setDelegate(const id& delegate) override;

  // ---- the table ----
  UITableViewStyle style() const noexcept { return style_; }
  CGFloat rowHeight() const noexcept { return rowHeight_; }
  void setRowHeight(CGFloat height);
  CGFloat sectionHeaderHeight() const noexcept { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat height);
  CGFloat sectionFooterHeight() const noexcept { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat height);
  Ref<UIView> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(const Ref<UIView>& view);
  Ref<UIView> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(const Ref<UIView>& view);
  // Asks the data source and delegate again; every cell shown goes back to its pool first.
  void reloadData();

  // ---- rows and cells ----
  NSInteger numberOfSections() const { return NSInteger(sections_.size()); }
  NSInteger numberOfRowsInSection(NSInteger section) const;
  CGRect rectForRowAtIndexPath(const NSIndexPath* path) const;
  // Cells of rows on screen only.
  Ref<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath* path) const;
  Ref<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
  Ref<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
  std::vector<Ref<UITableViewCell>> visibleCells() const;
  std::vector<Ref<NSIndexPath>> indexPathsForVisibleRows() const;
  Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const Ref<NSString>& identifier);
  // Cells waiting in the pools.
  size_t pooledCellCount() const;

  // ---- selection ----
  Ref<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const Ref<NSIndexPath>& path, bool animated);
  void deselectRowAtIndexPath(const Ref<NSIndexPath>& path, bool animated);
  // A cell's tap ended on it: the delegate may select its row.
  void cellWasTapped(UITableViewCell* cell);

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override { tile(); }

 private:
  struct Section {
    CGFloat top = 0;
    CGFloat headerHeight = 0;
    std::vector<CGFloat> rowTops;  // in the table's content
    std::vector<CGFloat> rowHeights;
    CGFloat footerHeight = 0;
    Ref<UIView> headerView;
    Ref<UIView> footerView;
    CGFloat bottom() const;
  };

  UITableViewDataSource* source() const;
  UITableViewDelegate* tableDelegate() const;
  void measure();
  void placeSupplementaryViews();
  CGRect rowRect(size_t section, size_t row) const;
  void enqueue(const Ref<UITableViewCell>& cell);
  void tile();

  UITableViewStyle style_;
  Weak<NSObject> dataSource_;
  CGFloat rowHeight_ = kDefaultRowHeight;
  CGFloat sectionHeaderHeight_;
  CGFloat sectionFooterHeight_;
  Ref<UIView> tableHeaderView_;
  Ref<UIView> tableFooterView_;
  std::vector<Section> sections_;
  bool loaded_ = false;
  bool tiling_ = false;
  std::map<std::pair<size_t, size_t>, Ref<UITableViewCell>> shown_;  // (section, row) → cell
  std::map<std::string, std::vector<Ref<UITableViewCell>>> pools_;
  Ref<NSIndexPath> selected_;
};
