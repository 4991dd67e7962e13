#pragma once
// The photo library as the desktop's file chooser, asked through the XDG desktop portal
// (libportal). GLib's main context is turned from a run-loop timer while a question is open.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSTimer.h"
#include "platform/ui/PhotoLibraryChooser.h"

struct _XdpPortal;
struct _GCancellable;
struct _GVariant;

// The chosen file's path from the portal's OpenFile reply: only a local file:// URI gives one.
std::optional<std::string> pathFromOpenFileReply(_GVariant* reply);

class PortalPhotoLibraryChooser : public PhotoLibraryChooser {
 public:
  PortalPhotoLibraryChooser();
  ~PortalPhotoLibraryChooser() override;

  bool isAvailable() const override { return portal_ != nullptr; }
  void chooseImageFile(Answer answer) override;
  void cancel() override;

 private:
  struct Question;
  struct Pump;
  static void finished(void* source, void* result, void* data);
  void endQuestion();

  _XdpPortal* portal_ = nullptr;
  std::shared_ptr<Question> question_;
  std::weak_ptr<Pump> pump_;  // held by every question whose callback has not run yet
};
