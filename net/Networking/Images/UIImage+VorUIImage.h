#pragma once
// +[UIImage(VorUIImage) vorUIImageNamed:withBundleHint:]: an image by file name from the main
// bundle, else from the hint bundle (the name split at its first "." into resource and type),
// the latter kept by path until a memory warning. Registered on UIImage under that selector.

#include <string_view>

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"

Ref<UIImage> vorUIImageNamedWithBundleHint(std::string_view name, const Ref<NSBundle>& bundle);
