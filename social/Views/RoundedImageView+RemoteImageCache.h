#pragma once
// -[RoundedImageView(RemoteImageCache) setImageWithURL:defaultImageName:]: a stored image at once,
// else the named default image (the library's image lookup), then the URL through the shared
// remote image cache.

#include <string_view>

#include "platform/foundation/NSURL.h"
#include "social/Views/RoundedImageView.h"

void setImageWithURLDefaultImageName(const Ref<RoundedImageView>& view, const Ref<NSURL>& url, std::string_view defaultImageName);
