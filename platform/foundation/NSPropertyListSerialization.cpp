/*
 * Writes property lists to bytes and reads them back by passing through an intermediate node tree.
 * Writing converts the object to nodes, then serializes them; reading parses the bytes to a
 * document, then converts its root to objects. Each stage can fail and ends the call with a null
 * result, so later stages see only a usable tree.
 */
#include "platform/foundation/NSPropertyListSerialization.h"

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/PropertyListDocument.h"
#include "platform/foundation/PropertyListTree.h"

Ref<NSData> NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(const id& plist,
                                                                               NSPropertyListFormat format,
                                                                               NSUInteger, Ref<NSError>* error) {
  PropertyListTree tree(PropertyListConversion::nodeFromObject(plist.get(), error));
  if (!tree) return nullptr;
  // Only the binary constant selects binary; a format of any other value is written as XML.
  auto encoding = format == NSPropertyListBinaryFormat_v1_0 ? PropertyListEncoding::Binary : PropertyListEncoding::XML;
  return makeRef<NSData>(tree.serialize(encoding));
}

id NSPropertyListSerialization::propertyListWithDataOptionsFormatError(const Ref<NSData>& data,
                                                                      NSPropertyListMutabilityOptions options,
                                                                      NSPropertyListFormat* format,
                                                                      Ref<NSError>* error) {
  if (!data) {
    reportError(error, errorWithDescription(NSCocoaErrorDomain, NSPropertyListReadCorruptError, "No data"));
    return nullptr;
  }
  PropertyListEncoding encoding;
  PropertyListDocument document = PropertyListDocument::read(data, &encoding, error);
  if (!document) return nullptr;
  // Parsing can succeed while this conversion still yields nothing, so that case gets its own
  // error here.
  id object = PropertyListConversion::objectFromNode(document.root(), options);
  if (!object) {
    reportError(error, errorWithDescription(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                            "The data holds a value that is not a property-list object"));
    return nullptr;
  }
  // Written only after both stages succeed, so a failed read leaves the caller's format variable
  // as it was.
  if (format) {
    *format = encoding == PropertyListEncoding::Binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
  }
  return object;
}

bool NSPropertyListSerialization::propertyListIsValidForFormat(const id& plist, NSPropertyListFormat) {
  return PropertyListConversion::isPropertyList(plist.get());
}
