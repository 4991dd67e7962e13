#pragma once
// The photo library as the desktop's file chooser, asked through the XDG desktop portal
// (libportal). GLib's main context is turned from a run-loop timer while a question is open.

#include <memory>

#include "platform/foundation/NSTimer.h"
#include "platform/ui/PhotoLibraryChooser.h"

struct _XdpPortal;
struct _GCancellable;

class PortalPhotoLibraryChooser : public PhotoLibraryChooser {
 public:
  PortalPhotoLibraryChooser();
  ~PortalPhotoLibraryChooser() override;

  bool isAvailable() const override { return portal_ != nullptr; }
  void chooseImageFile(Answer answer) override;
  void cancel() override;

 private:
  struct Question;
  static void finished(void* source, void* result, void* data);
  void endQuestion();

  _XdpPortal* portal_ = nullptr;
  std::shared_ptr<Question> question_;
  Ref<NSTimer> pump_;
};
