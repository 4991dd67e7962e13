#pragma once
// Shows a platform alert for the scene graph (the renderer's GL error alert). The application
// supplies the implementation; the alert reports the index of the button pressed.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/NSObject.h"

struct BBHAlert {
  std::string title;
  std::string message;
  std::string buttonTitle;
  int32_t tag = 0;
};

class BBHAlertPresenter : public NSObject {
 public:
  virtual void showAlert(const BBHAlert& alert, std::function<void(int32_t buttonIndex)> clickedButtonAtIndex) = 0;
};
