// 32 MiB over loopback through NSURLConnection on the main run loop, the way every download
// travels: curl's multi interface, sockets as run-loop sources, chunks appended to one buffer.
// Reports bytes per second and the process's peak resident memory (the server streams from one
// shared buffer, so it adds little).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "testing/LoopbackHTTPServer.h"

namespace {

// Downloads a generated body repeatedly from a server in the same process. Each iteration opens a
// connection with a new Collector as its delegate, then runs the main run loop until a callback
// sets the collector's ended flag. Success and failure set the same flag, so the received length
// is what tells them apart.
constexpr size_t kBodyLength = 32u * 1024 * 1024;

class Collector : public NSObject, public NSURLConnectionDelegate {
 public:
  Ref<NSMutableData> body = NSMutableData::data();
  bool ended = false;
  void connectionDidReceiveData(NSURLConnection*, NSData* data) override { body->appendBytes(data->bytes(), data->length()); }
  void connectionDidFinishLoading(NSURLConnection*) override { ended = true; }
  // Failure has to end the wait too: the pumping loop tests only this flag, and its ten-second
  // date limits a single pass, not the download.
  void connectionDidFailWithError(NSURLConnection*, NSError*) override { ended = true; }
};

// Linux gives ru_maxrss in KiB, so 65,536 becomes 64 MiB. It is the peak since the process started
// and never falls.
double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_Download32MiBOverLoopback(benchmark::State& state) {
  // Static, so the provider lambda can use it without a capture and it outlives the server.
  static const std::string payload(1024 * 1024, 'p');
  LoopbackHTTPServer server;
  server.http().Get("/payload", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kBodyLength, "application/octet-stream",
                                  [](size_t offset, size_t length, httplib::DataSink& sink) {
                                    // Stops at the next payload boundary: offset 1,500,000 is
                                    // 451,424 into the second copy, leaving at most 597,152 bytes.
                                    // Writing from the payload's start is fine because all its
                                    // bytes are equal.
                                    size_t piece = std::min(length, payload.size() - offset % payload.size());
                                    sink.write(payload.data(), piece);
                                    return true;
                                  });
  });
  server.start();
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url("/payload")));
  Ref<NSRunLoop> loop = NSRunLoop::mainRunLoop();
  size_t received = 0;
  for (auto _ : state) {
    auto collector = makeRef<Collector>();
    Ref<NSURLConnection> connection = NSURLConnection::connectionWithRequestDelegate(request, collector);
    while (!collector->ended) loop->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now() + 10);
    received = collector->body->length();
  }
  if (received != kBodyLength) state.SkipWithError("short download");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodyLength));
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}

// Wall time, because waiting on sockets uses no CPU time yet counts towards the transfer rate.
BENCHMARK(BM_Download32MiBOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
