/*
 * Turns a plist tree into one block of bytes in two passes. The first walks the tree depth first
 * and lays the objects flat in Table, where each gets a number, equal scalars, strings and keys
 * collapse into one entry, and containers become runs of those numbers. The second emits the
 * header, the objects in table order, their offsets and a trailer. The passes cannot be merged,
 * because the width of a reference depends on the final object count. Entries borrow text from the
 * tree, so it must stay alive and unchanged until write returns.
 */
#include "platform/foundation/BinaryPropertyListWriter.h"

// Sections: the object table (collecting objects, sharing equal leaves), writing the bytes.

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace binary_property_list {

namespace {

// Picks the smallest width from 1, 2, 3, 4 and 8: 255 gives 1, 256 gives 2, 70000 gives 3. Only
// references and offsets use three; integers and UIDs widen it to 4.
int neededBytes(uint64_t value) {
  return value < (uint64_t(1) << 8) ? 1 : value < (uint64_t(1) << 16) ? 2 : value < (uint64_t(1) << 24) ? 3
                                                                           : value < (uint64_t(1) << 32) ? 4 : 8;
}

void appendBigEndian(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

struct Free {
  void operator()(void* pointer) const { std::free(pointer); }
};

// libplist 2.2 keeps a date's exact seconds private (its getter rounds to whole microseconds);
// its writer on the lone node gives the eight bytes it would store.
uint64_t dateBits(plist_t node) {
  char* out = nullptr;
  uint32_t length = 0;
  plist_t copy = plist_copy(node);
  plist_to_bin(copy, &out, &length);
  plist_free(copy);
  std::unique_ptr<char, Free> owned(out);
  constexpr uint32_t kValueAt = 9;  // after "bplist00" and the marker
  if (!out || length < kValueAt + 8) return 0;
  uint64_t bits = 0;
  for (uint32_t i = 0; i < 8; ++i) bits = (bits << 8) | uint8_t(out[kValueAt + i]);
  return bits;
}

// ---- the object table ---------------------------------------------------------------------------

struct Object {
  plist_type type;
  uint64_t bits = 0;       // numbers, booleans, dates, UIDs
  std::string_view text;   // strings, keys, data
  size_t firstRef = 0;     // containers: their references in Table::refs_
  // Counts keys and values both, so a dictionary of 3 entries has 6.
  size_t refCount = 0;
};

// Scalars by type and bits, open addressing: an archive has one or more per coded object.
class ScalarIndex {
 public:
  // The index stored for the scalar, storing `fresh` first when it is new.
  std::pair<uint64_t, bool> findOrAdd(plist_type type, uint64_t bits, uint64_t fresh) {
    // Keeps at least a quarter of the slots free, so the probe below always meets an empty one and
    // stops. With 64 slots the 49th scalar triggers growth, since 49 * 4 exceeds 64 * 3; a table
    // without slots grows to 64 at once.
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    for (size_t at = slotOf(type, bits);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = {bits, fresh, type, true};
        ++used_;
        return {fresh, true};
      }
      // The hash only chooses where to start, so both fields must match; an integer 7 and a UID 7
      // stay two objects.
      if (slot.bits == bits && slot.type == type) return {slot.index, false};
    }
  }

 private:
  struct Slot {
    uint64_t bits = 0;
    uint64_t index = 0;
    plist_type type = PLIST_NONE;
    bool used = false;
  };

  size_t slotOf(plist_type type, uint64_t bits) const {
    uint64_t x = bits ^ (uint64_t(type) << 56);  // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return size_t(x ^ (x >> 31)) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    // Sizes stay powers of two because slotOf and the probe wrap with a mask of size minus one.
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) findOrAdd(slot.type, slot.bits, slot.index);
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

class Table {
 public:
  // The object's index; a leaf equal to one met before (same type, same value) is that one.
  uint64_t add(plist_t node) {
    plist_type type = plist_get_node_type(node);
    switch (type) {
      case PLIST_BOOLEAN:
        return scalarOf(node, type, plist_get_bool_val);
      case PLIST_UINT:
        // Trees written here are built by the converters, whose integers are all 64-bit.
        return scalarOf(node, type, plist_get_uint_val);
      case PLIST_UID:
        return scalarOf(node, type, plist_get_uid_val);
      case PLIST_REAL:
        return scalarOf(node, type, plist_get_real_val);
      case PLIST_DATE:
        return scalar(type, dateBits(node));
      case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return string(type, std::string_view(text, text ? length : 0));
      }
      case PLIST_DATA: {
        // libplist finds equal data only by node, so each data node is an object of its own.
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return fresh({type, 0, std::string_view(bytes, bytes ? length : 0), 0, 0});
      }
      case PLIST_ARRAY:
      case PLIST_DICT:
        return container(node, type);
      default:
        return scalar(type, 0);
    }
  }

  std::vector<Object> objects_;
  std::vector<uint64_t> refs_;

 private:
  uint64_t fresh(Object object) {
    objects_.push_back(object);
    return objects_.size() - 1;
  }

  // A number, boolean or UID by its bits.
  template <class Value>
  uint64_t scalarOf(plist_t node, plist_type type, void (*get)(plist_t, Value*)) {
    Value value{};
    get(node, &value);
    // Starts at zero because a boolean fills only one of the eight bytes. Comparing bits and not
    // values keeps 0.0 and -0.0 apart, while NaNs with the same bits are shared.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return scalar(type, bits);
  }

  uint64_t scalar(plist_type type, uint64_t bits) {
    // The size passed in is the index fresh() will hand out, so nothing may be added to objects_
    // between the two calls.
    auto [index, added] = scalars_.findOrAdd(type, bits, objects_.size());
    if (added) fresh({type, bits, {}, 0, 0});
    return index;
  }

  uint64_t string(plist_type type, std::string_view text) {
    auto [found, added] = strings_.try_emplace(text, objects_.size());
    if (added) fresh({type, 0, text, 0, 0});
    return found->second;
  }

  // Keys have their own map, so a key and a string value with the same text are two objects. The
  // caller frees the name after each entry, hence the stored copy; the Object's view points at it
  // and survives rehashing, which does not move unordered_map elements.
  uint64_t key(const char* text) {
    std::string_view view(text ? text : "");
    if (auto found = keys_.find(view); found != keys_.end()) return found->second;
    auto stored = keys_.emplace(std::string(view), objects_.size()).first;
    return fresh({PLIST_KEY, 0, stored->first, 0, 0});
  }

  // Children in order, depth first; a dictionary's keys and values alternate as libplist keeps
  // them, and its references list all keys, then all values.
  uint64_t container(plist_t node, plist_type type) {
    // Takes the container's number before its children get theirs, which puts the root at 0, as
    // the trailer requires.
    uint64_t index = fresh({type, 0, {}, 0, 0});
    // pending_ is one stack shared by the nested calls. What lies above the mark belongs to this
    // container, since a nested call cuts the stack back to its own mark before returning.
    size_t mark = pending_.size();
    if (type == PLIST_ARRAY) {
      plist_array_iter iterator = nullptr;
      plist_array_new_iter(node, &iterator);
      std::unique_ptr<void, Free> owned(iterator);
      for (plist_t item = nullptr;;) {
        plist_array_next_item(node, iterator, &item);
        if (!item) break;
        uint64_t child = add(item);
        pending_.push_back(child);
      }
    } else {
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      std::unique_ptr<void, Free> owned(iterator);
      for (;;) {
        char* name = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &name, &value);
        std::unique_ptr<char, Free> ownedName(name);
        if (!value) break;
        uint64_t keyIndex = key(name);
        pending_.push_back(keyIndex);
        uint64_t valueIndex = add(value);
        pending_.push_back(valueIndex);
      }
    }
    // Looked up only now, because adding children may reallocate objects_ and leave an earlier
    // reference dangling. firstRef has to wait too: nested containers have already appended their
    // runs to refs_, so this run stays unbroken.
    Object& object = objects_[index];
    object.firstRef = refs_.size();
    object.refCount = pending_.size() - mark;
    if (type == PLIST_ARRAY) {
      refs_.insert(refs_.end(), pending_.begin() + mark, pending_.end());
    } else {
      // Splits the alternating list: pending 1, 2, 3, 4 (key, value, key, value) becomes 1, 3, 2,
      // 4.
      for (size_t i = mark; i < pending_.size(); i += 2) refs_.push_back(pending_[i]);
      for (size_t i = mark + 1; i < pending_.size(); i += 2) refs_.push_back(pending_[i]);
    }
    pending_.resize(mark);
    return index;
  }

  std::vector<uint64_t> pending_;  // the children of the open containers, innermost last
  ScalarIndex scalars_;
  std::unordered_map<std::string_view, uint64_t> strings_;
  std::unordered_map<std::string, uint64_t, TextHash, std::equal_to<>> keys_;
};

// ---- writing the bytes --------------------------------------------------------------------------

constexpr uint8_t kFalse = 0x08, kTrue = 0x09, kInteger = 0x10, kReal = 0x20, kDate = 0x33, kData = 0x40,
                  kAscii = 0x50, kUnicode = 0x60, kUID = 0x80, kArray = 0xA0, kDictionary = 0xD0;

// The marker's low bits hold the base-two logarithm of the width, so 3 bytes cannot be expressed
// and become 4: 70000 is written as 12 00 01 11 70.
void writeInteger(std::vector<uint8_t>& out, uint64_t value) {
  int width = neededBytes(value);
  if (width == 3) width = 4;
  out.push_back(uint8_t(kInteger | (width == 8 ? 3 : width == 4 ? 2 : width == 2 ? 1 : 0)));
  appendBigEndian(out, value, width);
}

// A length up to 14 sits in the marker's low four bits. The value 15 there means that an integer
// object with the real length follows, so 15 itself takes the long form: 15 ASCII characters start
// with 5F 10 0F.
void writeLengthMarker(std::vector<uint8_t>& out, uint8_t kind, uint64_t length) {
  out.push_back(uint8_t(kind | (length < 15 ? length : 0xF)));
  if (length >= 15) writeInteger(out, length);
}

// NaN fails both comparisons of the float test, so it stays at eight bytes with its bits
// untouched; 0.5 takes four and 0.1 takes eight. The FLT_MAX bound comes before the cast, as
// converting a larger finite double to float is undefined.
void writeReal(std::vector<uint8_t>& out, uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  // A value a float holds exactly is stored in four bytes.
  bool fitsFloat = std::isinf(value) || (std::fabs(value) <= FLT_MAX && double(float(value)) == value);
  if (!fitsFloat) {
    out.push_back(kReal | 3);
    appendBigEndian(out, bits, 8);
    return;
  }
  float narrow = float(value);
  uint32_t narrowBits;
  std::memcpy(&narrowBits, &narrow, sizeof narrowBits);
  out.push_back(kReal | 2);
  appendBigEndian(out, narrowBits, 4);
}

// UTF-16 big-endian; like libplist, an invalid sequence ends the text there.
void writeUnicode(std::vector<uint8_t>& out, std::string_view text) {
  // Collected first because the marker precedes the text and counts UTF-16 units, which are known
  // only after decoding.
  std::vector<uint16_t> units;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t size = text.size(), i = 0;
  auto continuation = [&](size_t at) { return at < size && bytes[at] >= 0x80; };
  while (i < size) {
    uint8_t lead = bytes[i];
    if (lead >= 0xF0 && i + 3 < size && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      uint32_t point = (((lead & 7u) << 18) + ((bytes[i + 1] & 0x3Fu) << 12) + ((bytes[i + 2] & 0x3Fu) << 6) +
                        (bytes[i + 3] & 0x3Fu)) & 0x1FFFFF;
      // Code points past U+FFFF become a surrogate pair: U+1F3B8 leaves 0xF3B8, whose upper bits
      // give D83C and low ten bits DFB8.
      point -= 0x10000;
      units.push_back(uint16_t(0xD800 + (point >> 10)));
      units.push_back(uint16_t(0xDC00 + (point & 0x3FF)));
      i += 4;
    } else if (lead >= 0xE0 && i + 2 < size && continuation(i + 1) && continuation(i + 2)) {
      units.push_back(uint16_t(((lead & 15u) << 12) + ((bytes[i + 1] & 0x3Fu) << 6) + (bytes[i + 2] & 0x3Fu)));
      i += 3;
    } else if (lead >= 0xC0 && i + 1 < size && continuation(i + 1)) {
      units.push_back(uint16_t(((lead & 0x1Fu) << 6) + (bytes[i + 1] & 0x3Fu)));
      i += 2;
    } else if (lead < 0x80) {
      units.push_back(lead);
      i += 1;
    } else {
      break;
    }
  }
  writeLengthMarker(out, kUnicode, units.size());
  for (uint16_t unit : units) appendBigEndian(out, unit, 2);
}

void writeText(std::vector<uint8_t>& out, std::string_view text) {
  for (char c : text) {
    if (uint8_t(c) >= 0x80) return writeUnicode(out, text);
  }
  writeLengthMarker(out, kAscii, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void writeObject(std::vector<uint8_t>& out, const Object& object, const Table& table, int refWidth) {
  switch (object.type) {
    case PLIST_BOOLEAN:
      out.push_back(object.bits ? kTrue : kFalse);
      break;
    case PLIST_UINT:
      writeInteger(out, object.bits);
      break;
    case PLIST_REAL:
      writeReal(out, object.bits);
      break;
    case PLIST_DATE:
      out.push_back(kDate);
      appendBigEndian(out, object.bits, 8);
      break;
    case PLIST_STRING:
    case PLIST_KEY:
      writeText(out, object.text);
      break;
    case PLIST_DATA:
      writeLengthMarker(out, kData, object.text.size());
      out.insert(out.end(), object.text.begin(), object.text.end());
      break;
    case PLIST_UID: {
      // Only the low 32 bits are kept, so 2^33 + 5 is written as 5. The marker holds the width
      // minus one, unlike the logarithm in integers: 70000 gets 83 and four bytes.
      uint64_t value = uint32_t(object.bits);
      int width = neededBytes(value);
      if (width == 3) width = 4;
      out.push_back(uint8_t(kUID | (width - 1)));
      appendBigEndian(out, value, width);
      break;
    }
    case PLIST_ARRAY:
    case PLIST_DICT: {
      bool array = object.type == PLIST_ARRAY;
      writeLengthMarker(out, array ? kArray : kDictionary, array ? object.refCount : object.refCount / 2);
      for (size_t i = 0; i < object.refCount; ++i) appendBigEndian(out, table.refs_[object.firstRef + i], refWidth);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::vector<uint8_t> write(plist_t root) {
  std::vector<uint8_t> out;
  if (!root) return out;
  Table table;
  table.add(root);
  const uint64_t count = table.objects_.size();
  // Based on the count and not the highest index, so 256 objects already take two-byte references
  // although index 255 would fit in one.
  const int refWidth = neededBytes(count);
  out.reserve(64 + count * 12);
  const char kMagic[] = "bplist00";
  out.insert(out.end(), kMagic, kMagic + 8);
  std::vector<uint64_t> offsets;
  offsets.reserve(count);
  for (const Object& object : table.objects_) {
    offsets.push_back(out.size());
    writeObject(out, object, table, refWidth);
  }
  const uint64_t tableStart = out.size();
  // The offset table starts after the last object, so a width that holds its position holds each
  // offset too.
  const int offsetWidth = neededBytes(tableStart);
  for (uint64_t offset : offsets) appendBigEndian(out, offset, offsetWidth);
  // The trailer has 32 bytes: six zeros, the two widths, then the object count, the root's index
  // and the table's start in eight bytes each.
  out.insert(out.end(), 6, 0);
  out.push_back(uint8_t(offsetWidth));
  out.push_back(uint8_t(refWidth));
  appendBigEndian(out, count, 8);
  appendBigEndian(out, 0, 8);  // the root is the first object
  appendBigEndian(out, tableStart, 8);
  return out;
}

}  // namespace binary_property_list
