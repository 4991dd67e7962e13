/*
 * Measures every section and row up front into a list of offsets, then makes cells just for the
 * rows that cross the visible band. Setters that affect the measurements clear loaded_ and ask for
 * layout, so several changes cost one reload at the next layoutSubviews. That reload measures,
 * places the header and footer views and tiles; scrolling runs the tiling step alone. Cells move
 * between shown_, keyed by section and row, and pools_, keyed by reuse identifier. The selection
 * is kept as an index path, apart from the cells, so it outlasts a row's trip off screen.
 */
#include "platform/ui/UITableView.h"

#include <algorithm>

#include "platform/foundation/NSLog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"

// ---- data source and delegate ----

CGFloat UITableViewDelegate::tableViewHeightForRowAtIndexPath(UITableView* table, NSIndexPath*) { return table->rowHeight(); }

// In a plain table this is 0 unless set, and measure() then falls back on the header view's own
// height.
CGFloat UITableViewDelegate::tableViewHeightForHeaderInSection(UITableView* table, NSInteger) {
  return table->sectionHeaderHeight();
}

CGFloat UITableViewDelegate::tableViewHeightForFooterInSection(UITableView* table, NSInteger) {
  return table->sectionFooterHeight();
}

// Handing back the same path lets the selection go ahead.
Ref<NSIndexPath> UITableViewDelegate::tableViewWillSelectRowAtIndexPath(UITableView*, NSIndexPath* path) {
  return Ref<NSIndexPath>(path);
}

// Grouped tables start with 10 points above and below each section's rows, plain ones with none. A
// plain section without header or footer views therefore touches the next.
UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == UITableViewStyleGrouped ? kGroupedSectionSpacing : 0),
      sectionFooterHeight_(style == UITableViewStyleGrouped ? kGroupedSectionSpacing : 0) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::colorWithRedGreenBlueAlpha(0.77f, 0.8f, 0.84f, 1)
                                                      : UIColor::whiteColor());
}

// Old rows stay in place until the next layout. Until then tile() does nothing, so the new source
// is not asked about rows counted from the old one.
void UITableView::setDataSource(const id& dataSource) {
  dataSource_ = dataSource;
  loaded_ = false;
  setNeedsLayout();
}

void UITableView::setDelegate(const id& delegate) {
  UIScrollView::setDelegate(delegate);
  loaded_ = false;
  setNeedsLayout();
}

// Null when the object does not implement the interface, so callers test the result before use.
UITableViewDataSource* UITableView::source() const { return dynamic_cast<UITableViewDataSource*>(dataSource_.lock().get()); }

UITableViewDelegate* UITableView::tableDelegate() const { return dynamic_cast<UITableViewDelegate*>(delegate().get()); }

// ---- the table ----

void UITableView::setRowHeight(CGFloat height) {
  rowHeight_ = height;
  loaded_ = false;
  setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
  sectionHeaderHeight_ = height;
  loaded_ = false;
  setNeedsLayout();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
  sectionFooterHeight_ = height;
  loaded_ = false;
  setNeedsLayout();
}

// The view's own frame height is what measure() reserves above the first section, so it needs its
// height before the reload. Passing null removes the old view and frees that space.
void UITableView::setTableHeaderView(const Ref<UIView>& view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = view;
  if (view) addSubview(view);
  loaded_ = false;
  setNeedsLayout();
}

void UITableView::setTableFooterView(const Ref<UIView>& view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = view;
  if (view) addSubview(view);
  loaded_ = false;
  setNeedsLayout();
}

// With top 100, header and footer of 10 and two rows of 44, the rows start at 110 and 154 and the
// bottom is 154 + 44 + 10 = 208. Without rows it is 100 + 10 + 10 = 120.
CGFloat UITableView::Section::bottom() const {
  const CGFloat rowsEnd = rowTops.empty() ? top + headerHeight : rowTops.back() + rowHeights.back();
  return rowsEnd + footerHeight;
}

void UITableView::reloadData() {
  // The data source and delegate run during the reload and may drop the last outside reference to
  // the table.
  const Ref<UITableView> keep(this);
  // Cells are pooled before the source is asked again, so the same ones can serve the new rows.
  for (const auto& [key, cell] : shown_) enqueue(cell);
  shown_.clear();
  // measure() clears sections_, the table's only record of these views, so they must leave the
  // view tree before that.
  for (const Section& section : sections_) {
    if (section.headerView) section.headerView->removeFromSuperview();
    if (section.footerView) section.footerView->removeFromSuperview();
  }
  // Set before the callbacks in measure(), so that one which changes a height can clear it again
  // without being overwritten.
  loaded_ = true;
  measure();
  placeSupplementaryViews();
  tile();
}

// Walks down the content with a running y. A grouped table with no delegate, no table header or
// footer and one section of two 44-point rows gets row tops 10 and 54, a footer from 98 and a
// content height of 108.
void UITableView::measure() {
  sections_.clear();
  UITableViewDataSource* source = this->source();
  UITableViewDelegate* delegate = tableDelegate();
  CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  // A missing source or a negative count gives no sections. The loop body may therefore use source
  // without testing it.
  const NSInteger count = source ? std::max<NSInteger>(0, source->numberOfSectionsInTableView(this)) : 0;
  for (NSInteger index = 0; index < count; ++index) {
    Section section;
    section.top = y;
    section.headerView = delegate ? delegate->tableViewViewForHeaderInSection(this, index) : nullptr;
    section.headerHeight = delegate ? delegate->tableViewHeightForHeaderInSection(this, index) : sectionHeaderHeight_;
    // A delegate that supplies a view but no positive height gets the height of the view's frame.
    if (section.headerView && section.headerHeight <= 0) section.headerHeight = section.headerView->frame().height();
    y += section.headerHeight;
    const NSInteger rows = std::max<NSInteger>(0, source->tableViewNumberOfRowsInSection(this, index));
    section.rowTops.reserve(size_t(rows));
    section.rowHeights.reserve(size_t(rows));
    // Every row's height is asked for, on screen or not, because each offset depends on all those
    // above it. A slow height method costs its time once per row at each reload.
    for (NSInteger row = 0; row < rows; ++row) {
      CGFloat height = rowHeight_;
      if (delegate) {
        const auto path = NSIndexPath::indexPathForRowInSection(NSUInteger(row), NSUInteger(index));
        height = delegate->tableViewHeightForRowAtIndexPath(this, path.get());
      }
      section.rowTops.push_back(y);
      section.rowHeights.push_back(height);
      y += height;
    }
    section.footerView = delegate ? delegate->tableViewViewForFooterInSection(this, index) : nullptr;
    section.footerHeight = delegate ? delegate->tableViewHeightForFooterInSection(this, index) : sectionFooterHeight_;
    if (section.footerView && section.footerHeight <= 0) section.footerHeight = section.footerView->frame().height();
    y += section.footerHeight;
    sections_.push_back(std::move(section));
  }
  if (tableFooterView_) y += tableFooterView_->frame().height();
  setContentSize(CGSizeMake(bounds().width(), y));
}

// Needs the offsets from measure(). It also runs on each later layout, so that these views follow
// a change of width.
void UITableView::placeSupplementaryViews() {
  const CGFloat width = bounds().width();
  if (tableHeaderView_) tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().height()));
  for (const Section& section : sections_) {
    if (section.headerView) {
      section.headerView->setFrame(CGRectMake(0, section.top, width, section.headerHeight));
      addSubview(section.headerView);
    }
    if (section.footerView) {
      // A section keeps no footer offset; the footer is the last thing above bottom(), so its top
      // is found by going back up by its height.
      section.footerView->setFrame(CGRectMake(0, section.bottom() - section.footerHeight, width, section.footerHeight));
      addSubview(section.footerView);
    }
  }
  if (tableFooterView_) {
    const CGFloat height = tableFooterView_->frame().height();
    // measure() added this height last, so the view ends exactly at the end of the content.
    tableFooterView_->setFrame(CGRectMake(0, contentSize().height - height, width, height));
  }
}

// ---- rows and cells ----

NSInteger UITableView::numberOfRowsInSection(NSInteger section) const {
  // The negative test comes first, since a negative section cast to size_t would become a huge
  // index.
  if (section < 0 || size_t(section) >= sections_.size()) return 0;
  return NSInteger(sections_[size_t(section)].rowTops.size());
}

// Indexes without checks, so callers must pass a measured section and row. In a grouped table 320
// wide the row starts at x = 10 and is 300 wide.
CGRect UITableView::rowRect(size_t section, size_t row) const {
  const Section& rows = sections_[section];
  const CGFloat margin = style_ == UITableViewStyleGrouped ? kGroupedMargin : 0;
  return CGRectMake(margin, rows.rowTops[row], bounds().width() - 2 * margin, rows.rowHeights[row]);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath* path) const {
  if (!path || path->section() >= sections_.size() || path->row() >= sections_[path->section()].rowTops.size()) {
    return CGRect{};
  }
  return rowRect(path->section(), path->row());
}

Ref<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath* path) const {
  if (!path) return nullptr;
  const auto found = shown_.find({path->section(), path->row()});
  return found == shown_.end() ? nullptr : found->second;
}

// Compares pointers over the shown cells, so a pooled or foreign cell has no path.
Ref<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
  for (const auto& [key, shown] : shown_) {
    if (shown.get() == cell) return NSIndexPath::indexPathForRowInSection(key.second, key.first);
  }
  return nullptr;
}

Ref<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
  for (size_t section = 0; section < sections_.size(); ++section) {
    const std::vector<CGFloat>& tops = sections_[section].rowTops;
    // Finds the first row starting below the point; the one before it is the candidate. With tops
    // 10 and 54, y = 60 gives index 2, hence row 1, while y = 5 gives the beginning and the
    // section is skipped.
    const auto after = std::upper_bound(tops.begin(), tops.end(), point.y);
    if (after == tops.begin()) continue;
    const size_t row = size_t(after - tops.begin()) - 1;
    // The candidate may end above the point, or the point may lie in a footer or a grouped margin.
    // The search then goes on to the next section.
    if (CGRectContainsPoint(rowRect(section, row), point)) return NSIndexPath::indexPathForRowInSection(row, section);
  }
  return nullptr;
}

std::vector<Ref<UITableViewCell>> UITableView::visibleCells() const {
  std::vector<Ref<UITableViewCell>> cells;
  // The map is ordered by section, then row, so the cells come out from top to bottom.
  for (const auto& [key, cell] : shown_) cells.push_back(cell);
  return cells;
}

std::vector<Ref<NSIndexPath>> UITableView::indexPathsForVisibleRows() const {
  std::vector<Ref<NSIndexPath>> paths;
  for (const auto& [key, cell] : shown_) paths.push_back(NSIndexPath::indexPathForRowInSection(key.second, key.first));
  return paths;
}

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const Ref<NSString>& identifier) {
  if (!identifier) return nullptr;
  const auto found = pools_.find(identifier->UTF8String());
  if (found == pools_.end() || found->second.empty()) return nullptr;
  // The cell leaves the pool here and belongs to the caller; it returns to a pool only after being
  // shown and then leaving the screen or being reloaded.
  Ref<UITableViewCell> cell = found->second.back();
  found->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

size_t UITableView::pooledCellCount() const {
  size_t count = 0;
  for (const auto& [identifier, cells] : pools_) count += cells.size();
  return count;
}

// Selection is cleared so that the cell does not carry it to another row. A cell without an
// identifier is not pooled and goes away with its last reference. The caller still has to take the
// cell out of shown_.
void UITableView::enqueue(const Ref<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->setSelected(false);
  if (const Ref<NSString> identifier = cell->reuseIdentifier()) pools_[identifier->UTF8String()].push_back(cell);
}

// ---- selection ----

void UITableView::selectRowAtIndexPath(const Ref<NSIndexPath>& path, bool animated) {
  // Only one row is selected at a time. A null path clears the old selection, and choosing the
  // same row again does not switch it off first.
  if (selected_ && (!path || !selected_->isEqual(path.get()))) deselectRowAtIndexPath(selected_, animated);
  // Recorded even when the row has no cell; tile() marks the cell when the row arrives.
  selected_ = path;
  if (const Ref<UITableViewCell> cell = cellForRowAtIndexPath(path.get())) cell->setSelectedAnimated(true, animated);
}

void UITableView::deselectRowAtIndexPath(const Ref<NSIndexPath>& path, bool animated) {
  if (!path) return;
  if (const Ref<UITableViewCell> cell = cellForRowAtIndexPath(path.get())) cell->setSelectedAnimated(false, animated);
  // The path may be a reference to selected_ itself, as when selectRowAtIndexPath calls this, so
  // it must not be read after the reset.
  if (selected_ && selected_->isEqual(path.get())) selected_ = nullptr;
}

void UITableView::cellWasTapped(UITableViewCell* cell) {
  // The delegate may remove the table from the screen in either call, and the table is still used
  // afterwards.
  const Ref<UITableView> keep(this);
  Ref<NSIndexPath> path = indexPathForCell(cell);
  if (!path) return;
  UITableViewDelegate* delegate = tableDelegate();
  if (delegate) path = delegate->tableViewWillSelectRowAtIndexPath(this, path.get());
  if (!path) return;
  selectRowAtIndexPath(path, false);
  // Looked up again, because the first delegate call may have replaced or cleared the delegate.
  if ((delegate = tableDelegate())) delegate->tableViewDidSelectRowAtIndexPath(this, path.get());
}

// ---- tiling ----

void UITableView::layoutSubviews() {
  if (!loaded_) {
    reloadData();
    return;
  }
  // The rows span the table at whatever width it has now, so it never scrolls sideways.
  if (contentSize().width != bounds().width()) setContentSize(CGSizeMake(bounds().width(), contentSize().height));
  placeSupplementaryViews();
  // Cells already shown get new frames here, because tile() places only those it adds.
  for (const auto& [key, cell] : shown_) cell->setFrame(rowRect(key.first, key.second));
  tile();
}

void UITableView::tile() {
  // A callback or frame change below may move the content offset and call back in here, which
  // would alter shown_ in the middle of a walk over it. Before a load the offsets may not match
  // the data source.
  if (tiling_ || !loaded_) return;
  tiling_ = true;
  const Ref<UITableView> keep(this);
  const CGFloat top = contentOffset().y, bottom = top + bounds().height();
  std::vector<std::pair<size_t, size_t>> wanted;
  for (size_t section = 0; section < sections_.size(); ++section) {
    const Section& rows = sections_[section];
    if (rows.rowTops.empty() || rows.bottom() <= top || rows.top >= bottom) continue;
    // Steps back to the row that may straddle the top edge. With tops 0, 44 and 88 and a top of
    // 60, the search finds 88 and the step back gives 44, whose row ends at 88 and is partly
    // visible.
    auto first = std::upper_bound(rows.rowTops.begin(), rows.rowTops.end(), top);
    if (first != rows.rowTops.begin()) --first;
    for (size_t row = size_t(first - rows.rowTops.begin()); row < rows.rowTops.size() && rows.rowTops[row] < bottom; ++row) {
      // A row that ends exactly at the top edge is not visible and gets no cell.
      if (rows.rowTops[row] + rows.rowHeights[row] > top) wanted.emplace_back(section, row);
    }
  }
  // Leaving rows first, so that their cells can serve the arriving ones.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
      enqueue(it->second);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& key : wanted) {
    // Rows that stay on screen keep their cells, so scrolling asks the source just for arriving
    // rows.
    if (shown_.count(key)) continue;
    // Fetched for each row, since the source's own callback may replace or clear it.
    UITableViewDataSource* source = this->source();
    if (!source) break;
    const auto path = NSIndexPath::indexPathForRowInSection(key.second, key.first);
    const Ref<UITableViewCell> cell = source->tableViewCellForRowAtIndexPath(this, path.get());
    if (!cell) {
      NSLog("UITableView: the data source gave no cell for %@", path.get());
      // The row stays out of shown_, so the next tiling asks for it again.
      continue;
    }
    // Entered before the steps below, so that indexPathForCell already knows the cell when they
    // run.
    shown_[key] = cell;
    cell->setFrame(rowRect(key.first, key.second));
    cell->setNeedsLayout();  // its layout may depend on its row
    // Pooled cells come back unselected, so the row's state is restored from the kept path.
    cell->setSelected(selected_ && selected_->isEqual(path.get()));
    // Index 0 puts cells behind the section headers and footers.
    if (cell->superview().get() != this) insertSubviewAtIndex(cell, 0);
  }
  // Both ways out of the loop above pass through here; an early return would leave the table
  // unable to tile again.
  tiling_ = false;
}

BOPBOP_REGISTER(UITableView) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UITableView>(frame); });
  // Assign matches the weak reference the table keeps: setting the property does not keep the
  // source alive.
  cls.property<&UITableView::dataSource, &UITableView::setDataSource>("dataSource", {.storage = PropertyStorage::Assign});
  cls.property<&UITableView::rowHeight, &UITableView::setRowHeight>("rowHeight");
  cls.property<&UITableView::sectionHeaderHeight, &UITableView::setSectionHeaderHeight>("sectionHeaderHeight");
  cls.property<&UITableView::sectionFooterHeight, &UITableView::setSectionFooterHeight>("sectionFooterHeight");
  cls.property<&UITableView::tableHeaderView, &UITableView::setTableHeaderView>("tableHeaderView");
  cls.property<&UITableView::tableFooterView, &UITableView::setTableFooterView>("tableFooterView");
  cls.method<&UITableView::reloadData>("reloadData");
  cls.method<&UITableView::numberOfSections>("numberOfSections");
  cls.method<&UITableView::numberOfRowsInSection>("numberOfRowsInSection:");
  cls.method<&UITableView::indexPathForCell>("indexPathForCell:");
  cls.method<&UITableView::cellForRowAtIndexPath>("cellForRowAtIndexPath:");
  cls.method<&UITableView::dequeueReusableCellWithIdentifier>("dequeueReusableCellWithIdentifier:");
  cls.method<&UITableView::indexPathForSelectedRow>("indexPathForSelectedRow");
  cls.method<&UITableView::selectRowAtIndexPath>("selectRowAtIndexPath:animated:");
  cls.method<&UITableView::deselectRowAtIndexPath>("deselectRowAtIndexPath:animated:");
}
