#include "platform/ui/PhotoLibraryChooser.h"

#include "platform/ui/PortalPhotoLibraryChooser.h"

namespace {
PhotoLibraryChooser*& installed() {
  static PhotoLibraryChooser* chooser = nullptr;
  return chooser;
}
}  // namespace

PhotoLibraryChooser& PhotoLibraryChooser::shared() {
  if (installed()) return *installed();
  static PortalPhotoLibraryChooser portal;  // made on first use, never in tests that install one
  return portal;
}

void PhotoLibraryChooser::setShared(PhotoLibraryChooser* chooser) noexcept { installed() = chooser; }
