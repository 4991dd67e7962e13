/*
 * Builds a table row from a content view holding an optional label and image, an accessory mark at
 * the right and backgrounds beneath. The label, image view and default selection background are
 * made when first needed, so a plain row stays small. Selection and highlight both go through
 * showSelection(), which swaps the background and the label and image states, while
 * layoutSubviews() sets all frames. Touches change the highlight, and a finished touch is passed
 * to the enclosing table, which decides on the selection.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UITableView.h"

namespace {

constexpr CGFloat kDefaultFontSize = 20;

// The mark at the right of a row: a chevron, the same on a blue disc, or a check.
class CellAccessory : public UIView {
 public:
  // Not opaque, so the row's background or selection colour shows around the mark. Touches are
  // turned off so that one on the mark reaches the cell and selects the row.
  CellAccessory(CGRect frame, UITableViewCellAccessoryType type) : UIView(frame), type_(type) {
    setOpaque(false);
    setUserInteractionEnabled(false);
  }

  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    // The mark is drawn around the middle of the rect passed in, which therefore has to be the
    // whole view.
    const CGFloat x = rect.midX(), y = rect.midY();
    context->setLineWidth(3);
    // The disc is filled first and the stroke colour then set to white, so that the chevron drawn
    // below stands out on it. The arc runs a full turn with radius 9, making a disc 18 points
    // across.
    if (type_ == UITableViewCellAccessoryDetailDisclosureButton) {
      context->setFillColor({0.14f, 0.44f, 0.85f, 1});
      context->beginPath();
      context->addArc(x, y, 9, 0, 6.2832f, false);
      context->fillPath();
      context->setStrokeColor({1, 1, 1, 1});
    } else if (type_ == UITableViewCellAccessoryCheckmark) {
      context->setStrokeColor({0.2f, 0.3f, 0.5f, 1});
    } else {
      context->setStrokeColor({0.5f, 0.5f, 0.5f, 1});
    }
    // Starts afresh, or the disc's outline would be stroked along with the chevron.
    context->beginPath();
    if (type_ == UITableViewCellAccessoryCheckmark) {
      context->moveToPoint(x - 6, y);
      context->addLineToPoint(x - 2, y + 5);
      context->addLineToPoint(x + 6, y - 6);
    } else {
      // Runs from upper left to a tip 2 points right of the centre and back to lower left, so the
      // chevron points right.
      context->moveToPoint(x - 3, y - 5);
      context->addLineToPoint(x + 2, y);
      context->addLineToPoint(x - 3, y + 5);
    }
    context->strokePath();
  }

 private:
  UITableViewCellAccessoryType type_;
};

}  // namespace

// The content view starts at the cell's full size; layout narrows it later if there is an
// accessory.
UITableViewCell::UITableViewCell(CGRect frame, const Ref<NSString>& reuseIdentifier)
    : UIView(frame), reuseIdentifier_(reuseIdentifier), contentView_(makeRef<UIView>(CGRectMake(0, 0, frame.width(), frame.height()))) {
  setBackgroundColor(UIColor::whiteColor());
  addSubview(contentView_);
}

// Clears only the highlight. The table clears the selection when it pools the cell, while text,
// image and accessory stay until the data source sets them for the new row.
void UITableViewCell::prepareForReuse() { setHighlightedAnimated(false, false); }

void UITableViewCell::setBackgroundView(const Ref<UIView>& view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = view;
  // Index 0 puts it beneath the content and also beneath a selection background already showing.
  if (view) insertSubviewAtIndex(view, 0);
  setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(const Ref<UIView>& view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = view;
  // Shows the new view at once if the row is selected or highlighted. After a null, this makes the
  // default background again in that case.
  showSelection();
  setNeedsLayout();
}

// ---- the old text and image ----

Ref<UILabel> UITableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = makeRef<UILabel>(CGRect{});
    textLabel_->setFont(UIFont::boldSystemFontOfSize(kDefaultFontSize));
    // A clear label lets the selection background show through, and the highlighted colour keeps
    // the text readable on it.
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setHighlightedTextColor(UIColor::whiteColor());
    contentView_->addSubview(textLabel_);
    // The label starts with an empty frame and would stay invisible without a layout.
    setNeedsLayout();
  }
  return textLabel_;
}

// The view starts with an empty frame and is given its size in layoutSubviews() once it has an
// image; setImage() asks for that layout.
Ref<UIImageView> UITableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = makeRef<UIImageView>(CGRect{});
    contentView_->addSubview(imageView_);
  }
  return imageView_;
}

Ref<NSString> UITableViewCell::text() const { return textLabel_ ? textLabel_->text() : nullptr; }

void UITableViewCell::setText(const Ref<NSString>& text) {
  // A reused row showing the same text is not drawn again.
  const Ref<NSString> shown = this->text();
  // The first test covers the same object and two nulls, the second equal text in different
  // objects. Setting null on a row without text thus makes no label.
  if (shown == text || (shown && text && shown->isEqualToString(text.get()))) return;
  textLabel()->setText(text);
}

Ref<UIImage> UITableViewCell::image() const { return imageView_ ? imageView_->image() : nullptr; }

void UITableViewCell::setImage(const Ref<UIImage>& image) {
  // Compared by identity. Null on a cell without an image returns here, before an image view is
  // made.
  if (image == this->image()) return;
  imageView()->setImage(image);
  setNeedsLayout();
}

// These getters answer with a default when there is no label, so that reading a property does not
// create one; the setters do create it.
Ref<UIFont> UITableViewCell::font() const { return textLabel_ ? textLabel_->font() : UIFont::boldSystemFontOfSize(kDefaultFontSize); }
void UITableViewCell::setFont(const Ref<UIFont>& font) { textLabel()->setFont(font); }
Ref<UIColor> UITableViewCell::textColor() const { return textLabel_ ? textLabel_->textColor() : UIColor::blackColor(); }
void UITableViewCell::setTextColor(const Ref<UIColor>& color) { textLabel()->setTextColor(color); }
UITextAlignment UITableViewCell::textAlignment() const { return textLabel_ ? textLabel_->textAlignment() : UITextAlignment::left; }
void UITableViewCell::setTextAlignment(UITextAlignment alignment) { textLabel()->setTextAlignment(alignment); }

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
  if (type == accessoryType_) return;
  accessoryType_ = type;
  // The mark's type is fixed when it is made, so a change replaces the view. Returning early for
  // the same type spares reused rows that work.
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = nullptr;
  if (type != UITableViewCellAccessoryNone) {
    accessoryView_ = makeRef<CellAccessory>(CGRectMake(0, 0, kAccessoryWidth, kAccessoryWidth), type);
    addSubview(accessoryView_);
  }
  setNeedsLayout();
}

// ---- selection ----

void UITableViewCell::setSelectedAnimated(bool selected, bool) {
  // The animation flag is ignored and the change shows at once. An unchanged value stops here,
  // without a new layout.
  if (selected == selected_) return;
  selected_ = selected;
  showSelection();
}

void UITableViewCell::setHighlightedAnimated(bool highlighted, bool) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  showSelection();
}

// Derives what is shown from both flags and the style, so a row that is selected and highlighted
// keeps its look when just one of them ends. With style none, neither flag has a visible effect.
void UITableViewCell::showSelection() {
  const bool shows = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
  // Made the first time it is needed, and not at all for a style that shows nothing.
  if (shows && !selectedBackgroundView_) {
    selectedBackgroundView_ = makeRef<UIView>(bounds());
    selectedBackgroundView_->setBackgroundColor(selectionStyle_ == UITableViewCellSelectionStyleGray
                                                    ? UIColor::grayColor()
                                                    : UIColor::colorWithRedGreenBlueAlpha(0.02f, 0.45f, 0.91f, 1));
  }
  if (selectedBackgroundView_) {
    // Inserted only if it is not already in this cell. It must lie above the ordinary background,
    // which would cover it, yet below the content.
    if (shows && selectedBackgroundView_->superview().get() != this) {
      if (backgroundView_) {
        insertSubviewAboveSubview(selectedBackgroundView_, backgroundView_);
      } else {
        insertSubviewAtIndex(selectedBackgroundView_, 0);
      }
    } else if (!shows && selectedBackgroundView_->superview().get() == this) {
      selectedBackgroundView_->removeFromSuperview();
    }
  }
  // Follows what is shown and not the raw flags, so with style none the text does not turn to its
  // highlighted colour.
  if (textLabel_) textLabel_->setHighlighted(shows);
  if (imageView_) imageView_->setHighlighted(shows);
  setNeedsLayout();
}

// ---- layout ----

void UITableViewCell::layoutSubviews() {
  const CGRect whole = bounds();
  if (backgroundView_) backgroundView_->setFrame(whole);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(whole);
  // Covers the mark and a margin to its right. The content view gives up this width, so long text
  // ends before the mark.
  const CGFloat accessory = accessoryView_ ? kAccessoryWidth + kTextMargin : 0;
  contentView_->setFrame(CGRectMake(0, 0, whole.width() - accessory, whole.height()));
  if (accessoryView_) {
    accessoryView_->setFrame(CGRectMake(whole.width() - accessory, (whole.height() - kAccessoryWidth) * 0.5f,
                                        kAccessoryWidth, kAccessoryWidth));
  }
  CGFloat textLeft = kTextMargin;
  // An image view without an image takes no space, and the text starts at the margin. An image 24
  // high in a row of 44 gets y = (44 - 24) × 0.5 = 10.
  if (imageView_ && imageView_->image()) {
    const CGSize size = imageView_->image()->size();
    imageView_->setFrame(CGRectMake(kTextMargin, (whole.height() - size.height) * 0.5f, size.width, size.height));
    textLeft += size.width + kTextMargin;
  }
  if (textLabel_) {
    // Needs the content view's new width, so that frame has to be set first.
    textLabel_->setFrame(CGRectMake(textLeft, 0, contentView_->bounds().width() - textLeft - kTextMargin, whole.height()));
  }
}

// ---- touches: the table selects a row tapped and released on it ----

Ref<UITableView> UITableViewCell::table() const { return Ref<UITableView>(dynamic_cast<UITableView*>(superview().get())); }

void UITableViewCell::touchesBeganWithEvent(NSSet*, UIEvent*) { setHighlightedAnimated(true, false); }

void UITableViewCell::touchesEndedWithEvent(NSSet*, UIEvent*) {
  // The highlight ends before the table is told, so if the delegate refuses the tap the row is
  // already back to normal; if it agrees, the selection brings the background back.
  setHighlightedAnimated(false, false);
  // The reference held here keeps the table alive during the call. A cell whose direct superview
  // is not a table reports nothing.
  if (const Ref<UITableView> table = this->table()) table->cellWasTapped(this);
}

// Drops the highlight without reporting a tap, so a cancelled touch selects nothing.
void UITableViewCell::touchesCancelledWithEvent(NSSet*, UIEvent*) { setHighlightedAnimated(false, false); }

BOPBOP_REGISTER(UITableViewCell) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UITableViewCell>(frame); });
  cls.property<&UITableViewCell::reuseIdentifier>("reuseIdentifier");
  cls.property<&UITableViewCell::contentView>("contentView");
  cls.property<&UITableViewCell::backgroundView, &UITableViewCell::setBackgroundView>("backgroundView");
  cls.property<&UITableViewCell::selectedBackgroundView, &UITableViewCell::setSelectedBackgroundView>("selectedBackgroundView");
  cls.property<&UITableViewCell::text, &UITableViewCell::setText>("text", {.storage = PropertyStorage::Copy});
  cls.property<&UITableViewCell::image, &UITableViewCell::setImage>("image");
  cls.property<&UITableViewCell::font, &UITableViewCell::setFont>("font");
  cls.property<&UITableViewCell::textColor, &UITableViewCell::setTextColor>("textColor");
  cls.property<&UITableViewCell::isSelected, &UITableViewCell::setSelected>("selected", {.getter = "isSelected"});
  cls.method<&UITableViewCell::prepareForReuse>("prepareForReuse");
  // The enum properties pass through the runtime as int32_t, so lambdas convert them on the way in
  // and out.
  cls.method("accessoryType", [](UITableViewCell* self) { return int32_t(self->accessoryType()); });
  cls.method("setAccessoryType:", [](UITableViewCell* self, int32_t type) {
    self->setAccessoryType(UITableViewCellAccessoryType(type));
  });
  cls.method("selectionStyle", [](UITableViewCell* self) { return int32_t(self->selectionStyle()); });
  cls.method("setSelectionStyle:", [](UITableViewCell* self, int32_t style) {
    self->setSelectionStyle(UITableViewCellSelectionStyle(style));
  });
}
