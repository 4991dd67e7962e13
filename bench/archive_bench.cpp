// Decoding a large keyed archive (about 50,000 objects, like a long chart) against libplist's own
// parse of the same bytes: the object layer (guard, references, classes, coded objects) should
// cost no more than half the parse itself, so Unarchive should stay within 1.5 × LibplistParse.
// Then writing the binary form of archives of growing size, with our writer and with libplist's
// plist_to_bin (which the archiver used before), from the same tree: ours must stay linear.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <plist/plist.h>

#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

class BenchEvent : public NSObject, public NSCoding {
  BOPBOP_CLASS(BenchEvent, NSObject)

  int32_t type = 0, note = 0, velocity = 0;
  double time = 0, timeInQuarterNotes = 0;
  Ref<NSString> text;

  void encodeWithCoder(NSCoder* coder) const override {
    coder->encodeInt32ForKey(type, "type");
    coder->encodeDoubleForKey(time, "time");
    coder->encodeDoubleForKey(timeInQuarterNotes, "timeInQuarterNotes");
    coder->encodeInt32ForKey(note, "note");
    coder->encodeInt32ForKey(velocity, "velocity");
    coder->encodeObjectForKey(text, "text");
  }
  bool initWithCoder(NSCoder* coder) override {
    type = coder->decodeInt32ForKey("type");
    time = coder->decodeDoubleForKey("time");
    timeInQuarterNotes = coder->decodeDoubleForKey("timeInQuarterNotes");
    note = coder->decodeInt32ForKey("note");
    velocity = coder->decodeInt32ForKey("velocity");
    text = coder->decodeObjectOfClassForKey<NSString>("text");
    return true;
  }
};
BOPBOP_REGISTER(BenchEvent) {}

namespace {

Ref<NSData> archiveOf(int count) {
  auto events = NSMutableArray::array();
  for (int i = 0; i < count; ++i) {
      auto event = makeRef<BenchEvent>();
    event->type = 1 + i % 3;
    event->time = i * 0.125;
    event->timeInQuarterNotes = i * 0.25;
    event->note = 60 + i % 12;
    event->velocity = 100;
    if (i % 9 == 0) event->text = NSString::stringWithFormat("INSTRUMENT %d", i);
    events->addObject(event);
  }
  return NSKeyedArchiver::archivedDataWithRootObject(events);
}

// 45,000 events, every ninth with a marker text: about 50,000 archive objects.
const Ref<NSData>& archive() {
  static const Ref<NSData> data = archiveOf(45000);
  return data;
}

void LibplistParse(benchmark::State& state) {
  const auto& data = archive();
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(static_cast<const char*>(data->bytes()), uint32_t(data->length()), &root);
    benchmark::DoNotOptimize(root);
    plist_free(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data->length()));
}
BENCHMARK(LibplistParse)->Unit(benchmark::kMillisecond);

void Unarchive(benchmark::State& state) {
  const auto& data = archive();
  for (auto _ : state) {
    id root = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    if (!root) state.SkipWithError("the archive did not decode");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data->length()));
}
BENCHMARK(Unarchive)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void writeTree(benchmark::State& state, bool ours) {
  Ref<NSData> data = archiveOf(int(state.range(0)));
  plist_t tree = nullptr;
  plist_from_bin(static_cast<const char*>(data->bytes()), uint32_t(data->length()), &tree);
  for (auto _ : state) {
    if (ours) {
      benchmark::DoNotOptimize(binary_property_list::write(tree));
    } else {
      char* out = nullptr;
      uint32_t length = 0;
      plist_to_bin(tree, &out, &length);
      benchmark::DoNotOptimize(out);
      std::free(out);
    }
  }
  plist_free(tree);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteBinaryOurs(benchmark::State& state) { writeTree(state, true); }
void WriteBinaryLibplist(benchmark::State& state) { writeTree(state, false); }
BENCHMARK(WriteBinaryLibplist)->RangeMultiplier(2)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBinaryOurs)->RangeMultiplier(2)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond);

}  // namespace
