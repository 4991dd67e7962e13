#pragma once
// One row's view in a table. The cell holds a background, the selected background (shown while
// selected or highlighted, a blue one made on first need for the blue style), the content view
// and, for the old text and image, a label and an image view in the content. The table places
// cells as its own direct subviews and keeps them in pools by reuse identifier.

#include <cstdint>

#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

enum UITableViewCellAccessoryType : int32_t {
  UITableViewCellAccessoryNone = 0,
  UITableViewCellAccessoryDisclosureIndicator = 1,
  UITableViewCellAccessoryDetailDisclosureButton = 2,
  UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : int32_t {
  UITableViewCellSelectionStyleNone = 0,
  UITableViewCellSelectionStyleBlue = 1,
  UITableViewCellSelectionStyleGray = 2,
};

class UITableView;

class UITableViewCell : public UIView {
  BOPBOP_CLASS(UITableViewCell, UIView)

  static constexpr CGFloat kAccessoryWidth = 20;
  static constexpr CGFloat kTextMargin = 10;

  UITableViewCell() : UITableViewCell(CGRect{}, nullptr) {}
  explicit UITableViewCell(CGRect frame) : UITableViewCell(frame, nullptr) {}
  UITableViewCell(CGRect frame, const Ref<NSString>& reuseIdentifier);

  Ref<NSString> reuseIdentifier() const { return reuseIdentifier_; }
  // Called by the table before it hands the cell out again.
  virtual void prepareForReuse();

  Ref<UIView> contentView() const { return contentView_; }
  Ref<UIView> backgroundView() const { return backgroundView_; }
  void setBackgroundView(const Ref<UIView>& view);
  Ref<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(const Ref<UIView>& view);

  // ---- the old text and image ----
  Ref<NSString> text() const;
  void setText(const Ref<NSString>& text);
  Ref<UIImage> image() const;
  void setImage(const Ref<UIImage>& image);
  Ref<UIFont> font() const;
  void setFont(const Ref<UIFont>& font);
  Ref<UIColor> textColor() const;
  void setTextColor(const Ref<UIColor>& color);
  UITextAlignment textAlignment() const;
  void setTextAlignment(UITextAlignment alignment);

  UITableViewCellAccessoryType accessoryType() const noexcept { return accessoryType_; }
  void setAccessoryType(UITableViewCellAccessoryType type);
  UITableViewCellSelectionStyle selectionStyle() const noexcept { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style) noexcept { selectionStyle_ = style; }
  bool isSelected() const noexcept { return selected_; }
  void setSelected(bool selected) { setSelectedAnimated(selected, false); }
  virtual void setSelectedAnimated(bool selected, bool animated);
  bool isHighlighted() const noexcept { return highlighted_; }
  virtual void setHighlightedAnimated(bool highlighted, bool animated);

  void layoutSubviews() override;
  void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesMovedWithEvent(NSSet*, UIEvent*) override {}
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override;

 private:
  Ref<UITableView> table() const;
  void showSelection();
  Ref<UILabel> textLabel();
  Ref<UIImageView> imageView();

  Ref<NSString> reuseIdentifier_;
  Ref<UIView> contentView_;
  Ref<UIView> backgroundView_;
  Ref<UIView> selectedBackgroundView_;
  Ref<UIView> accessoryView_;
  Ref<UILabel> textLabel_;  // made on first use, as is the image view
  Ref<UIImageView> imageView_;
  UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
  bool selected_ = false;
  bool highlighted_ = false;
};
