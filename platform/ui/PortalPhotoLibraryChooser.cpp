/*
 * Asks the desktop portal for one image and passes its path to the caller's answer. A question is
 * shared by the chooser and the pending GLib callback, so either may let go first; a null owner
 * tells the callback that the question was dropped. The pump lives as long as a question holds it,
 * and its timer runs the GLib work that brings the callback.
 */
#include "platform/ui/PortalPhotoLibraryChooser.h"

#include <libportal/portal.h>

#include "platform/foundation/NSString.h"

namespace {
constexpr NSTimeInterval kPumpInterval = 0.05;
}  // namespace

// Turns GLib's main context while it lives; a cancelled question keeps it until its callback ran.
struct PortalPhotoLibraryChooser::Pump {
  Ref<NSTimer> timer = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(kPumpInterval, true, [](NSTimer*) {
    // FALSE means no blocking: what is ready is handled, then the run loop goes on.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  });
  ~Pump() { timer->invalidate(); }
};

struct PortalPhotoLibraryChooser::Question {
  PortalPhotoLibraryChooser* owner;  // nil once the question was dropped
  Answer answer;
  GCancellable* cancellable;
  std::shared_ptr<Pump> pump;
};

std::optional<std::string> pathFromOpenFileReply(GVariant* reply) {
  if (!reply) return std::nullopt;
  std::optional<std::string> path;
  const char** uris = nullptr;
  // "^a&s" allocates the array alone and its strings still belong to the reply, so only the array
  // is freed. A value of another type fails the lookup and gives no path.
  if (g_variant_lookup(reply, "uris", "^a&s", &uris) && uris && uris[0]) {
    gchar* host = nullptr;
    gchar* file = g_filename_from_uri(uris[0], &host, nullptr);
    if (file && !host) path = file;  // a file on another host is no local path
    g_free(file);
    g_free(host);
  }
  g_free(uris);
  return path;
}

PortalPhotoLibraryChooser::PortalPhotoLibraryChooser() {
  // Without a session bus there is no portal to ask (the portal object would only complain later).
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  if (!bus) return;
  g_object_unref(bus);
  portal_ = xdp_portal_new();
}

PortalPhotoLibraryChooser::~PortalPhotoLibraryChooser() {
  cancel();
  if (portal_) g_object_unref(portal_);
}

void PortalPhotoLibraryChooser::chooseImageFile(Answer answer) {
  cancel();
  if (!portal_) {
    answer(std::nullopt);
    return;
  }
  std::shared_ptr<Pump> pump = pump_.lock();
  // A dropped question whose callback is still due keeps its pump; sharing it avoids a second
  // timer.
  if (!pump) pump_ = pump = std::make_shared<Pump>();
  question_ = std::make_shared<Question>(Question{this, std::move(answer), g_cancellable_new(), std::move(pump)});
  GVariantBuilder types;
  g_variant_builder_init(&types, G_VARIANT_TYPE("a(us)"));
  for (const char* type : {"image/png", "image/jpeg"}) g_variant_builder_add(&types, "(us)", 1u, type);  // 1: a MIME type
  // This call uses up the builder, and the array below takes over the filter's floating reference.
  GVariant* filter = g_variant_new("(sa(us))", "Images", &types);
  GVariant* filters = g_variant_new_array(G_VARIANT_TYPE("(sa(us))"), &filter, 1);
  // The callback's own hold on the question, which lasts even if the chooser is destroyed first.
  auto* held = new std::shared_ptr<Question>(question_);  // freed by the callback
  xdp_portal_open_file(portal_, nullptr, "Choose Existing Photo", filters, nullptr, nullptr, XDP_OPEN_FILE_FLAG_NONE,
                       question_->cancellable, reinterpret_cast<GAsyncReadyCallback>(&PortalPhotoLibraryChooser::finished), held);
}

void PortalPhotoLibraryChooser::finished(void* source, void* result, void* data) {
  std::unique_ptr<std::shared_ptr<Question>> held(static_cast<std::shared_ptr<Question>*>(data));
  GError* error = nullptr;
  GVariant* reply = xdp_portal_open_file_finish(XDP_PORTAL(source), G_ASYNC_RESULT(result), &error);
  std::optional<std::string> path = pathFromOpenFileReply(reply);
  if (reply) g_variant_unref(reply);
  if (error) g_error_free(error);
  Question& question = **held;
  if (!question.owner) return;  // dropped meanwhile: nobody is told
  // The answer is moved out and the question ended before the call, so the answer may ask a new
  // question or destroy the chooser.
  Answer answer = std::move(question.answer);
  question.owner->endQuestion();
  answer(std::move(path));
}

void PortalPhotoLibraryChooser::cancel() {
  if (!question_) return;
  g_cancellable_cancel(question_->cancellable);
  endQuestion();
}

void PortalPhotoLibraryChooser::endQuestion() {
  if (!question_) return;
  // The callback may still hold the question, so it is marked as dropped before the chooser lets
  // go.
  question_->owner = nullptr;
  g_object_unref(question_->cancellable);
  question_ = nullptr;
}
