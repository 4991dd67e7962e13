#pragma once
// Interface files: XML property lists (the root's "type" is "nib") describing objects by class
// name, with their frames, properties and subviews, and the outlets and actions between them and
// the owner (the placeholder id "owner"). See UINibLoading.cpp for the keys.
//
// Loading makes views by initWithFrame: with the file's frame and other objects by init, sets
// properties by key-value coding (converted by the property's type), builds the view trees,
// connects outlets and actions, then sends awakeFromNib to each object in file order. Anything
// wrong (a missing file, an unknown class or key, an action the target does not answer) fails the
// load whole before the owner is touched: nil, and an error naming the object and the key.

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSError.h"

inline constexpr const char* kNibErrorDomain = "UINibLoadingErrorDomain";

// The file "<name>.xib" of the bundle (or "<name>.nib"); the top-level objects, which the caller
// keeps, or nil with *error set.
Ref<NSArray> loadNibNamed(const Ref<NSBundle>& bundle, const std::string& name, const id& owner, Ref<NSError>* error);
// The same from a file's path.
Ref<NSArray> loadNibFile(const std::string& path, const id& owner, Ref<NSError>* error);
