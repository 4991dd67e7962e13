#include "platform/ui/PortalPhotoLibraryChooser.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <optional>
#include <string>

namespace {

// The reply comes over D-Bus from another process: only a plain local file may come out of it.
TEST(PortalPhotoLibraryChooser, AReplyGivesAPathOnlyForALocalFile) {
  struct Case {
    const char* reply;  // GVariant text of the a{sv} results
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"{'uris': <['file:///tmp/face.png']>}", "/tmp/face.png"},
      {"{'uris': <['file:///tmp/my%20face.png', 'file:///tmp/other.png']>}", "/tmp/my face.png"},
      {"@a{sv} {}", std::nullopt},
      {"{'choices': <@a(ss) []>}", std::nullopt},
      {"{'uris': <@as []>}", std::nullopt},
      {"{'uris': <'file:///tmp/face.png'>}", std::nullopt},  // not a list
      {"{'uris': <['https://127.0.0.1/face.png']>}", std::nullopt},
      {"{'uris': <['file://elsewhere/tmp/face.png']>}", std::nullopt},
      {"{'uris': <['file:///tmp/face%00.png']>}", std::nullopt},
      {"{'uris': <['face.png']>}", std::nullopt},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.reply);
    GError* error = nullptr;
    GVariant* reply = g_variant_ref_sink(g_variant_new_parsed(each.reply, &error));
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(pathFromOpenFileReply(reply), each.path);
    g_variant_unref(reply);
  }
  EXPECT_EQ(pathFromOpenFileReply(nullptr), std::nullopt);
}

}  // namespace
