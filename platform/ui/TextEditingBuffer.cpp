/*
 * Keeps UTF-8 text and a cursor counted in bytes. An edit takes two steps: the insertion and
 * deletion methods only describe a change, and apply carries it out, so a caller can inspect or
 * refuse it in between. The offsets belong to the text the edit was made from, so it must be
 * applied before that text changes.
 */
#include "platform/ui/TextEditingBuffer.h"

#include <string_view>

#include "platform/foundation/Utf8.h"

namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Marks drawn onto the character before them, so one press of Backspace takes them together.
bool joinsPrevious(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D;
}

char32_t characterAt(const std::string& text, size_t offset) {
  size_t position = offset;
  return utf8::next(text, position);
}

}  // namespace

void TextEditingBuffer::setText(std::string text) {
  // Invalid UTF-8 empties the buffer; no part of it is kept.
  text_ = utf8::isValid(text) ? std::move(text) : std::string();
  cursor_ = text_.size();
}

size_t TextEditingBuffer::previousBoundary(size_t offset) const {
  // The inner loop finds the start of a character, and the outer one goes on while that is a mark.
  // For "e" with U+0301, 3 bytes, offset 3 goes to 1 and then 0.
  while (offset > 0) {
    do --offset;
    while (offset > 0 && isContinuationByte(text_[offset]));
    if (!joinsPrevious(characterAt(text_, offset))) break;
  }
  return offset;
}

size_t TextEditingBuffer::nextBoundary(size_t offset) const {
  if (offset >= text_.size()) return text_.size();
  // The first character is passed whatever it is, then the marks after it: 0 goes to 1, then 3.
  utf8::next(text_, offset);
  while (offset < text_.size()) {
    size_t after = offset;
    if (!joinsPrevious(utf8::next(text_, after))) break;
    offset = after;
  }
  return offset;
}

TextEdit TextEditingBuffer::edit(size_t start, size_t end, std::string replacement) const {
  const std::string_view text(text_);
  // The range counts UTF-16 units, not bytes: U+1F600 takes 4 bytes but 2 units.
  const NSRange range{utf8::utf16Length(text.substr(0, start)), utf8::utf16Length(text.substr(start, end - start))};
  return {start, end - start, std::move(replacement), range};
}

TextEdit TextEditingBuffer::insertion(std::string text) const {
  return edit(cursor_, cursor_, utf8::isValid(text) ? std::move(text) : std::string());
}

std::optional<TextEdit> TextEditingBuffer::backwardDeletion() const {
  if (cursor_ == 0) return std::nullopt;
  return edit(previousBoundary(cursor_), cursor_, {});
}

std::optional<TextEdit> TextEditingBuffer::forwardDeletion() const {
  if (cursor_ >= text_.size()) return std::nullopt;
  return edit(cursor_, nextBoundary(cursor_), {});
}

void TextEditingBuffer::apply(const TextEdit& edit) {
  // Comparing with the bytes left after start avoids a sum that could overflow. An edit that does
  // not fit is ignored.
  if (edit.start > text_.size() || edit.length > text_.size() - edit.start) return;
  text_.replace(edit.start, edit.length, edit.replacement);
  cursor_ = edit.start + edit.replacement.size();
}

std::optional<TextEdit> TextEditingBuffer::deletionForKey(UIKey key) const {
  if (key == UIKey::backspace) return backwardDeletion();
  if (key == UIKey::forwardDelete) return forwardDeletion();
  return std::nullopt;
}

// True means the key is a movement key, even if the cursor was already at that end.
bool TextEditingBuffer::moveForKey(UIKey key) {
  switch (key) {
    case UIKey::left: cursor_ = previousBoundary(cursor_); return true;
    case UIKey::right: cursor_ = nextBoundary(cursor_); return true;
    case UIKey::up:
    case UIKey::home: cursor_ = 0; return true;
    case UIKey::down:
    case UIKey::end: cursor_ = text_.size(); return true;
    default: return false;
  }
}
