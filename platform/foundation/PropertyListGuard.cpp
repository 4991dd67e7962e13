#include "platform/foundation/PropertyListGuard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/foundation/BinaryPropertyListLayout.h"

// ---- binary ---------------------------------------------------------------------------------

namespace {

using namespace binary_property_list;

class BinaryScan {
 public:
  BinaryScan(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

  std::string run() {
    if (length_ < kHeaderLength + kTrailerLength + 1) return "truncated binary property list";
    const Trailer trailer = readTrailer(bytes_, length_);
    offsetWidth_ = trailer.offsetWidth;
    refWidth_ = trailer.refWidth;
    count_ = trailer.count;
    const uint64_t top = trailer.top;
    tableStart_ = trailer.tableStart;
    if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) return "bad integer widths";
    uint64_t objectsEnd = length_ - kTrailerLength;
    if (count_ == 0 || top >= count_ || tableStart_ < kHeaderLength || tableStart_ > objectsEnd ||
        count_ > (objectsEnd - tableStart_) / offsetWidth_) {
      return "bad trailer";
    }
    return walk(top);
  }

 private:
  struct Node {
    bool container = false;
    uint64_t firstRef = 0;  // byte position of the references of a container
    uint64_t refCount = 0;
    uint64_t keyCount = 0;  // a dictionary's first references are its keys
  };

  // Reads an object's header; containers get their reference range.
  bool inspect(uint64_t object, Node& node, std::string& problem) {
    uint64_t offset = offsetOf(object);
    if (offset < kHeaderLength || offset >= tableStart_) return fail(problem, "object offset out of range");
    uint8_t marker = bytes_[offset];
    uint8_t kind = marker >> 4, low = marker & 0x0F;
    uint64_t position = offset + 1;
    uint64_t size = 0;
    switch (kind) {
      case kSimple:
        if (low == 0x0 || low == kLengthFollows) refusedByLibplist_ = true;  // null and fill
        return low == 0x0 || low == 0x8 || low == 0x9 || low == kLengthFollows ? true : fail(problem, "bad marker");
      case kInteger:
      case kReal:
        if (low > 4) return fail(problem, "bad number width");
        if (kind == kReal && low != 2 && low != 3) refusedByLibplist_ = true;  // a real is four or eight bytes
        size = uint64_t(1) << low;
        break;
      case kDate:
        if (low != 3) return fail(problem, "bad date");
        size = 8;
        break;
      case kUID:
        size = uint64_t(low) + 1;
        if (size <= tableStart_ - position && uidValue(bytes_ + position, size) > UINT32_MAX) refusedByLibplist_ = true;
        break;
      case kData:
      case kASCIIString:
      case kUTF16String:
      case kArray:
      case kSet:
      case kDictionary: {
        uint64_t items = low;
        if (low == kLengthFollows && !readLength(bytes_, tableStart_, position, items)) return fail(problem, "bad length");
        uint64_t unit = kind == kUTF16String ? 2 : kind == kDictionary ? 2 * refWidth_ : kind >= kArray ? refWidth_ : 1;
        if (items > (tableStart_ - position) / unit) return fail(problem, "object runs past its data");
        if (kind == kUTF16String && items == 0) refusedByLibplist_ = true;
        if (kind >= kArray) {
          node.container = true;
          node.firstRef = position;
          node.refCount = kind == kDictionary ? 2 * items : items;
          node.keyCount = kind == kDictionary ? items : 0;
        }
        size = items * unit;
        break;
      }
      default:
        return fail(problem, "bad marker");
    }
    if (size > tableStart_ - position) return fail(problem, "object runs past its data");
    return true;
  }

  // libplist asserts on a dictionary key that is not text, or text holding a NUL character.
  bool isKeyText(uint64_t object) {
    uint64_t offset = offsetOf(object);
    uint8_t kind = bytes_[offset] >> 4;
    if (kind != kASCIIString && kind != kUTF16String) return false;
    uint64_t position = offset + 1;
    uint64_t items = bytes_[offset] & 0x0F;
    if (items == kLengthFollows && !readLength(bytes_, tableStart_, position, items)) return false;
    uint64_t unit = kind == kUTF16String ? 2 : 1;
    for (uint64_t i = 0; i < items; ++i) {
      const uint8_t* character = bytes_ + position + i * unit;
      if (character[0] == 0 && (unit == 1 || character[1] == 0)) return false;
    }
    return true;
  }

  uint64_t offsetOf(uint64_t object) const {
    return readBigEndian(bytes_ + tableStart_ + object * offsetWidth_, offsetWidth_);
  }

  static bool fail(std::string& problem, const char* text) {
    problem = text;
    return false;
  }

  // Depth-first over the object graph, without recursion; every object is inspected once. An
  // object's depth is the most containers on a path down from it, itself included (a leaf has
  // none); the list's depth is its top object's.
  std::string walk(uint64_t top) {
    const uint64_t maxNodes = 2 * uint64_t(length_) + 64;
    enum : uint8_t { kUnseen, kOpen, kDone };
    // One table of eight bytes an object, not three: a chart's decode spends a sixth of its time
    // in fresh zeroed memory. The node count stops at maxNodes + 1 < 2^34, the depth at 513.
    struct Seen {
      uint64_t nodes : 34;
      uint64_t depth : 10;
      uint64_t state : 2;
      uint64_t keyChecked : 1;  // a dictionary key, checked once however often it is shared
    };
    static_assert(sizeof(Seen) == 8);
    std::vector<Seen> seen(count_, Seen{0, 0, kUnseen, 0});
    struct Frame {
      uint64_t object;
      Node node;
      uint64_t next;
    };
    std::vector<Frame> stack;  // the open containers of the current path
    std::string problem;
    // Leaves are done at once; containers stay open until their children are.
    auto open = [&](uint64_t object) {
      Frame frame{object, {}, 0};
      if (!inspect(object, frame.node, problem)) return false;
      seen[object].nodes = 1;
      if (!frame.node.container) {
        seen[object].state = kDone;
        return true;
      }
      if (stack.size() >= PropertyListGuard::kMaxDepth) return fail(problem, "nested too deeply");
      seen[object].state = kOpen;
      seen[object].depth = 1;
      stack.push_back(frame);
      return true;
    };
    auto merge = [&](uint64_t parent, uint64_t child) -> const char* {
      Seen& into = seen[parent];
      into.depth = std::max<uint64_t>(into.depth, seen[child].depth + 1);
      into.nodes = std::min<uint64_t>(maxNodes + 1, into.nodes + seen[child].nodes);
      if (into.depth > PropertyListGuard::kMaxDepth) return "nested too deeply";
      if (into.nodes > maxNodes) return "shared objects expand too far";
      return nullptr;
    };
    if (!open(top)) return problem;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const uint64_t parent = frame.object;
      if (frame.next == frame.node.refCount) {
        seen[parent].state = kDone;
        stack.pop_back();
        if (stack.empty()) break;
        if (const char* refusal = merge(stack.back().object, parent)) return refusal;
        continue;
      }
      uint64_t child = readBigEndian(bytes_ + frame.node.firstRef + frame.next * refWidth_, refWidth_);
      ++frame.next;
      if (child >= count_) return "reference out of range";
      if (frame.next <= frame.node.keyCount && !seen[child].keyChecked) {
        // Inspected (so in range) when first reached.
        Node ignored;
        if (!inspect(child, ignored, problem)) return problem;
        if (!isKeyText(child)) return "dictionary key is not text";
        seen[child].keyChecked = 1;
      }
      if (seen[child].state == kOpen) return "object contains itself";
      if (seen[child].state == kUnseen) {
        // Pushing may move the stack, so `frame` is not touched after this.
        if (!open(child)) return problem;
        if (seen[child].state == kOpen) continue;  // a container counts once its children are done
      }
      if (const char* refusal = merge(parent, child)) return refusal;
    }
    // Last, so that a list with other faults is refused for those, as before.
    if (refusedByLibplist_) return "bad binary property list";
    return {};
  }

  const uint8_t* bytes_;
  size_t length_;
  size_t offsetWidth_ = 0;
  size_t refWidth_ = 0;
  uint64_t count_ = 0;
  uint64_t tableStart_ = 0;
  bool refusedByLibplist_ = false;  // sound to the checks above, yet libplist would not parse it
};

}  // namespace

bool PropertyListGuard::isBinary(const uint8_t* bytes, size_t length) {
  return length >= kHeaderLength && std::memcmp(bytes, "bplist00", kHeaderLength) == 0;
}

std::string PropertyListGuard::checkBinary(const uint8_t* bytes, size_t length) {
  if (!isBinary(bytes, length)) return "not a binary property list";
  if (length > UINT32_MAX) return "too long";  // libplist reads 32-bit lengths; the walk's counts rely on it
  return BinaryScan(bytes, length).run();
}

// ---- XML ------------------------------------------------------------------------------------

std::string PropertyListGuard::checkXML(const uint8_t* bytes, size_t length) {
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  auto skipPast = [&](size_t from, std::string_view end) {
    size_t found = text.find(end, from);
    return found == std::string_view::npos ? text.size() : found + end.size();
  };
  auto isContainer = [&](size_t nameStart) {
    for (std::string_view name : {"array", "dict"}) {
      if (text.compare(nameStart, name.size(), name) != 0) continue;
      size_t after = nameStart + name.size();
      if (after >= text.size() || text[after] == '>' || text[after] == '/' || std::isspace(uint8_t(text[after]))) {
        return true;
      }
    }
    return false;
  };
  size_t depth = 0;
  size_t position = text.find('<');
  while (position != std::string_view::npos && position < text.size()) {
    std::string_view rest = text.substr(position);
    size_t next;
    if (rest.starts_with("<!--")) {
      next = skipPast(position + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      next = skipPast(position + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      next = skipPast(position + 2, "?>");
    } else if (rest.starts_with("</")) {
      if (isContainer(position + 2) && depth > 0) --depth;
      next = skipPast(position, ">");
    } else {
      next = skipPast(position, ">");
      bool selfClosing = next >= 2 && next <= text.size() && text[next - 2] == '/';
      // An empty container is a level too, as in binary.
      if (rest.size() > 1 && rest[1] != '!' && isContainer(position + 1)) {
        if (depth + 1 > kMaxDepth) return "nested too deeply";
        if (!selfClosing) ++depth;
      }
    }
    position = text.find('<', next);
  }
  return {};
}
