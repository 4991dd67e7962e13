#pragma once
// A rounded cell of the grouped profile tables. Where it stands in its section decides its
// corners: the first of several rows rounds the top pair, the last the bottom pair, the middle
// none, and rows after the first carry a 1-point separator; a lone row, or a cell outside a
// table, rounds all four. The last row (or a cell outside a table) casts a soft shadow.
//
// Layout runs in this order: background, the platform's layout, content, left margin, shadow.

#include <cstdint>

#include "platform/ui/UITableViewCell.h"
#include "social/Views/RoundedImageView.h"

class KNTableViewCell : public UITableViewCell {
  BOPBOP_CLASS(KNTableViewCell, UITableViewCell)

  static constexpr int32_t kShadowTag = 234534;

  KNTableViewCell() : KNTableViewCell(CGRect{}, nullptr) {}
  explicit KNTableViewCell(CGRect frame) : KNTableViewCell(frame, nullptr) {}
  KNTableViewCell(CGRect frame, const Ref<NSString>& reuseIdentifier);

  // Points the background, content and selected background leave free at the left.
  NSUInteger leftMargin() const noexcept { return leftMargin_; }
  void setLeftMargin(NSUInteger margin);

  // The separator along the top of the background (hidden on a first or lone row).
  const Ref<UIView>& separator() const noexcept { return separator_; }

  void layoutSubviews() override;

 private:
  // Returns whether the cell casts a shadow.
  bool layoutBackground();
  void layoutContent();
  void layoutLeftMargin();
  void layoutShadow(bool casts);

  NSUInteger leftMargin_ = 0;
  Ref<RoundedView> background_;
  Ref<RoundedImageView> selectedBackground_;
  Ref<UIView> separator_;
};
