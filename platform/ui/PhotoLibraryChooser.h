#pragma once
// Where the photo library comes from on the desktop: a chooser that asks the user for one image
// file and answers on the run loop with its path, or with nothing when the user cancels. The
// default is the desktop's file chooser through the XDG portal; tests install their own.

#include <functional>
#include <optional>
#include <string>

class PhotoLibraryChooser {
 public:
  using Answer = std::function<void(std::optional<std::string> path)>;
  virtual ~PhotoLibraryChooser() = default;
  virtual bool isAvailable() const = 0;
  // One question at a time; a new one or cancel() drops the open one unanswered.
  virtual void chooseImageFile(Answer answer) = 0;
  virtual void cancel() = 0;

  // The installed chooser (not owned), else the portal's.
  static PhotoLibraryChooser& shared();
  static void setShared(PhotoLibraryChooser* chooser) noexcept;
};
