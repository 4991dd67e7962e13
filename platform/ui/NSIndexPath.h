/*
 * Holds two numbers set at construction, with no setter, so hash, equality and order stay the same
 * while a path serves as a key.
 */
#pragma once
// A row of a table: its section and its row within the section.

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSIndexPath : public NSObject {
  BOPBOP_CLASS(NSIndexPath, NSObject)

  NSIndexPath() = default;
  NSIndexPath(NSUInteger section, NSUInteger row) : section_(section), row_(row) {}
  // Takes the row first, as the selector does, and swaps the two for the constructor: (3, 1) is
  // row 3 of section 1.
  static Ref<NSIndexPath> indexPathForRowInSection(NSUInteger row, NSUInteger section) {
    return makeRef<NSIndexPath>(section, row);
  }

  NSUInteger section() const noexcept { return section_; }
  NSUInteger row() const noexcept { return row_; }

  bool isEqual(const NSObject* other) const override;
  // Section 1, row 2 gives 1000005.
  size_t hash() const override { return section_ * 1000003u + row_; }
  std::string description() const override;
  // Section first, then row.
  bool operator<(const NSIndexPath& other) const noexcept {
    return section_ != other.section_ ? section_ < other.section_ : row_ < other.row_;
  }

 private:
  NSUInteger section_ = 0;
  NSUInteger row_ = 0;
};
