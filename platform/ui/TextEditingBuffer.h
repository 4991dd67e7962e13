#pragma once
// The text and insertion point that a text field and a text view edit. An edit is worked out
// first (bytes to replace, and the same range in UTF-16 units for the delegate that may refuse
// it), then applied. Deleting takes a whole character: a code point with the combining marks
// and variation selectors that follow it.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/FoundationTypes.h"
#include "platform/ui/UIResponder.h"

struct TextEdit {
  size_t start = 0;   // bytes
  size_t length = 0;  // bytes
  std::string replacement;
  NSRange range;  // UTF-16 units
};

class TextEditingBuffer {
 public:
  const std::string& text() const noexcept { return text_; }
  // The insertion point goes to the end.
  void setText(std::string text);
  size_t cursor() const noexcept { return cursor_; }  // bytes

  TextEdit insertion(std::string text) const;
  std::optional<TextEdit> backwardDeletion() const;
  std::optional<TextEdit> forwardDeletion() const;
  // The insertion point ends after the replacement.
  void apply(const TextEdit& edit);

  // Backspace and Delete; nothing at the ends or for other keys.
  std::optional<TextEdit> deletionForKey(UIKey key) const;
  // Arrows, Home and End move the insertion point (up and down go to the ends of the text);
  // false for other keys.
  bool moveForKey(UIKey key);

 private:
  size_t previousBoundary(size_t offset) const;
  size_t nextBoundary(size_t offset) const;
  TextEdit edit(size_t start, size_t end, std::string replacement) const;

  std::string text_;
  size_t cursor_ = 0;
};
