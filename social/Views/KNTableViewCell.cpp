#include "social/Views/KNTableViewCell.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "social/Views/UIColor+KNButton.h"
#include "social/Views/UIImage+KNExtras.h"
#include "social/Views/UIView+KNButton.h"

namespace {
constexpr CGFloat kSeparatorHeight = 1;
}  // namespace

KNTableViewCell::KNTableViewCell(CGRect frame, const Ref<NSString>& reuseIdentifier) : UITableViewCell(frame, reuseIdentifier) {
  setTextColor(UIColor::colorWithWhiteAlpha(32.0f / 255.0f, 1));
}

void KNTableViewCell::setLeftMargin(NSUInteger margin) {
  if (margin == leftMargin_) return;
  leftMargin_ = margin;
  setNeedsLayout();
}

void KNTableViewCell::layoutSubviews() {
  const bool castsShadow = layoutBackground();
  UITableViewCell::layoutSubviews();
  layoutContent();
  layoutLeftMargin();
  layoutShadow(castsShadow);
}

// ---- background: corners by the row's place in its section ----

bool KNTableViewCell::layoutBackground() {
  // The cell keeps its two backgrounds: installing new ones asks for another layout, so fresh
  // views at every layout would lay the cell out again on every frame.
  if (!background_) {
    background_ = makeRef<RoundedView>(bounds());
    background_->setFillColor(KNButtonColors::valueButtonBackgroundColor());
    separator_ = makeRef<UIView>(CGRect{{0, 0}, {bounds().width(), kSeparatorHeight}});
    separator_->setBackgroundColor(UIColor::colorWithWhiteAlpha(2.0f / 3.0f, 1));  // light grey
    separator_->setUserInteractionEnabled(false);
    separator_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    background_->addSubview(separator_);
    selectedBackground_ = makeRef<RoundedImageView>(bounds());
    selectedBackground_->setImage(libraryImageNamed("knButtonHighlight.png", staticClass()));
  }
  if (backgroundView() != background_) setBackgroundView(background_);
  if (selectedBackgroundView() != selectedBackground_) setSelectedBackgroundView(selectedBackground_);

  auto* table = dynamic_cast<UITableView*>(superview().get());
  const Ref<NSIndexPath> path = table ? table->indexPathForCell(this) : nullptr;
  const NSInteger rows = path ? table->numberOfRowsInSection(NSInteger(path->section())) : 0;
  const NSInteger row = path ? NSInteger(path->row()) : 0;
  uint32_t corners = kRoundedCornersAll;
  bool separated = false;
  if (rows > 1) {
    separated = row > 0;
    corners = row == 0 ? kRoundedCornersTop : row == rows - 1 ? kRoundedCornersBottom : 0u;
  }
  background_->setRoundedCorners(corners);
  selectedBackground_->setRoundedCorners(corners);
  separator_->setHidden(!separated);
  return !path || row == rows - 1;
}

// ---- content: clear backgrounds, label shadows that vanish while selected ----

void KNTableViewCell::layoutContent() {
  const Ref<UIColor> labelShadow = isSelected() ? UIColor::clearColor() : UIColor::whiteColor();
  for (const Ref<UIView>& subview : contentView()->subviews()) {
    subview->setBackgroundColor(UIColor::clearColor());
    if (auto* label = dynamic_cast<UILabel*>(subview.get())) {
      label->setShadowOffset({0, 1});
      label->setShadowColor(labelShadow);
    }
  }
}

void KNTableViewCell::layoutLeftMargin() {
  const auto margin = CGFloat(leftMargin_);
  for (const Ref<UIView>& view : {backgroundView(), contentView(), selectedBackgroundView()}) {
    if (!view) continue;
    CGRect frame = view->frame();
    frame.origin.x += margin;
    frame.size.width -= margin;
    view->setFrame(frame);
  }
}

// ---- shadow: the background's, first of the cell's subviews ----

void KNTableViewCell::layoutShadow(bool casts) {
  const Ref<UIView> background = backgroundView();
  Ref<RoundedView> wanted = casts && background ? shadowView(*background) : nullptr;
  const Ref<UIView> old = viewWithTag(kShadowTag);
  // The same shadow in the same place stays: inserting one asks for another layout.
  if (old && wanted && subviews().front() == old && old->frame() == wanted->frame()) return;
  if (old) old->removeFromSuperview();
  if (!wanted) return;
  wanted->setTag(kShadowTag);
  insertSubviewAtIndex(wanted, 0);
}

BOPBOP_REGISTER(KNTableViewCell) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<KNTableViewCell>(frame); });
  cls.property<&KNTableViewCell::leftMargin, &KNTableViewCell::setLeftMargin>("leftMargin");
}
