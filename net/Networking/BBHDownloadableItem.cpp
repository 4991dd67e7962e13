#include "net/Networking/BBHDownloadableItem.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

BBHDownloadableItem::BBHDownloadableItem(const Ref<NSDictionary>& attributes) { setAttributes(attributes); }

void BBHDownloadableItem::setAttributes(const Ref<NSDictionary>& attributes) {
  attributes_ = attributes ? NSMutableDictionary::dictionaryWithDictionary(attributes) : NSMutableDictionary::dictionary();
}

std::string BBHDownloadableItem::description() const {
  return NSString::stringWithFormat("<BBHDownloadableItem: attrs = %@>", attributes_)->utf8();
}

BOPBOP_REGISTER(BBHDownloadableItem) {
  cls.method<&BBHDownloadableItem::attributes>("attributes");
  cls.method<&BBHDownloadableItem::setAttributes>("setAttributes:");
}
