/*
 * Drives the picker with a chooser that answers only when the test says so, and a delegate that
 * records what it hears. The tests cover the available sources, each kind of answer, and answers
 * that come after the picker has gone or has stopped asking.
 */
#include "platform/ui/UIImagePickerController.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/foundation/TemporaryHome.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/PhotoLibraryChooser.h"

namespace {

// Answers the way the test says, when the test says.
class UIImagePickerControllerTestChooser : public PhotoLibraryChooser {
 public:
  // Serves as the shared chooser for as long as it lives. Tests declare it before their pickers,
  // so a picker destroyed at the end of the test still finds it.
  UIImagePickerControllerTestChooser() { setShared(this); }
  ~UIImagePickerControllerTestChooser() override { setShared(nullptr); }
  bool isAvailable() const override { return true; }
  void chooseImageFile(Answer answer) override { pending = std::move(answer); }
  // Only counts. pending stays, which lets a test deliver an answer after the cancel.
  void cancel() override { ++cancels; }
  void answer(std::optional<std::string> path) {
    // Moved to a local first, so a callback that asks again can fill pending without replacing the
    // function being run.
    Answer told = std::move(pending);
    if (told) told(std::move(path));
  }
  Answer pending;
  int cancels = 0;
};

// An NSObject because the picker holds its delegate as a weak object and casts it to the
// interface. It takes its own references, since the picker's reference to the image ends with the
// call.
class UIImagePickerControllerTestDelegate : public NSObject, public UIImagePickerControllerDelegate {
 public:
  Ref<UIImage> image;
  Ref<NSDictionary> info;
  int cancels = 0;
  void imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController*, UIImage* picked, NSDictionary* editing) override {
    image = Ref<UIImage>(picked);
    info = Ref<NSDictionary>(editing);
  }
  void imagePickerControllerDidCancel(UIImagePickerController*) override { ++cancels; }
};

// Draws an 8 by 6 blue picture, encodes it as PNG and returns the path of the written file.
// Closing the file flushes it, so the picker reads all of it.
std::string writePNG(const TemporaryHome& home, const char* name) {
  Ref<CGContext> context = CGContext::createBitmap(8, 6, CGColorModel::rgba);
  context->setFillColor({0, 0, 1, 1});
  context->fillRect({{0, 0}, {8, 6}});
  const std::vector<uint8_t> png = UIImagePNGRepresentation(*UIImage::imageWithCGImage(context->createImage()));
  const std::string path = home.file(name);
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  return path;
}

TEST(UIImagePickerController, TheCameraIsNeverThereTheLibraryIsTheChooser) {
  UIImagePickerControllerTestChooser chooser;
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera));
  EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary));
  // A number outside the enum is refused although the chooser says it is available.
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(7));
}

TEST(UIImagePickerController, AnswersWithTheChosenPictureOrACancel) {
  TemporaryHome home;
  UIImagePickerControllerTestChooser chooser;
  const std::string picture = writePNG(home, "photo.png");
  // Named like a PNG but holding text, so the cancel has to come from decoding and not from the
  // extension.
  FILE* text = std::fopen(home.file("notes.png").c_str(), "wb");
  std::fputs("not a picture", text);
  std::fclose(text);
  struct Case {
    std::optional<std::string> path;
    bool picked;
  };
  // A real picture, no answer, a file that does not decode and a path without a file: the first
  // gives an image, the other three one cancel each.
  for (const Case& each : {Case{picture, true}, Case{std::nullopt, false}, Case{home.file("notes.png"), false},
                           Case{home.file("missing.png"), false}}) {
    SCOPED_TRACE(each.path.value_or("cancelled"));
    // A new delegate for each case starts its cancel count at zero.
    auto picker = makeRef<UIImagePickerController>();
    auto delegate = makeRef<UIImagePickerControllerTestDelegate>();
    picker->setDelegate(delegate);
    picker->beginChoosing();
    EXPECT_TRUE(picker->isChoosing());
    chooser.answer(each.path);
    EXPECT_FALSE(picker->isChoosing());
    EXPECT_EQ(bool(delegate->image), each.picked);
    EXPECT_EQ(delegate->cancels, each.picked ? 0 : 1);
    if (each.picked) {
      EXPECT_EQ(delegate->image->size(), (CGSize{8, 6}));
      EXPECT_EQ(delegate->info->objectForKey(UIImagePickerControllerOriginalImage), delegate->image);
    }
  }
}

TEST(UIImagePickerController, AnAnswerAfterThePickerWentReachesNobody) {
  TemporaryHome home;
  UIImagePickerControllerTestChooser chooser;
  auto delegate = makeRef<UIImagePickerControllerTestDelegate>();
  {
    auto picker = makeRef<UIImagePickerController>();
    picker->setDelegate(delegate);
    picker->beginChoosing();
  }
  // Leaving the block released the picker, whose destructor cancelled the open question.
  EXPECT_EQ(chooser.cancels, 1);
  chooser.answer(writePNG(home, "late.png"));
  EXPECT_FALSE(delegate->image);
  EXPECT_EQ(delegate->cancels, 0);

  // This picker stays alive, so its weak reference still locks and the cleared choosing_ is what
  // drops the answer.
  auto picker = makeRef<UIImagePickerController>();
  picker->setDelegate(delegate);
  picker->beginChoosing();
  picker->endChoosing();
  chooser.answer(writePNG(home, "later.png"));
  EXPECT_FALSE(delegate->image);
}

}  // namespace
