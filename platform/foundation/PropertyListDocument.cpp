/*
 * Binary bytes are checked and then read in place through a reader, while other bytes are parsed
 * into a tree at once; root() hides which of the two a document holds.
 */
#include "platform/foundation/PropertyListDocument.h"

#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/PropertyListGuard.h"

PropertyListDocument PropertyListDocument::read(const Ref<NSData>& data, PropertyListEncoding* encoding,
                                                Ref<NSError>* error) {
  PropertyListDocument document;
  const auto* bytes = static_cast<const uint8_t*>(data->bytes());
  if (!PropertyListGuard::isBinary(bytes, data->length())) {
    document.tree_ = PropertyListTree::parse(bytes, data->length(), encoding, error);
    return document.tree_ ? std::move(document) : PropertyListDocument();
  }
  // The reader reads the checked bytes later on, so they must not change meanwhile.
  document.bytes_ = castRef<NSMutableData>(data) ? NSData::dataWithData(data) : data;
  // Taken again from bytes_, which may be a copy: the reader has to point into the buffer that is
  // checked here and that the document keeps.
  bytes = static_cast<const uint8_t*>(document.bytes_->bytes());
  if (!PropertyListTree::check(bytes, document.bytes_->length(), error)) return {};
  document.binary_ = std::make_unique<BinaryPropertyListReader>(bytes, document.bytes_->length());
  if (encoding) *encoding = PropertyListEncoding::Binary;
  return document;
}

PropertyListNode PropertyListDocument::root() const {
  if (binary_) return {binary_.get(), binary_->top()};
  return tree_.root();
}
