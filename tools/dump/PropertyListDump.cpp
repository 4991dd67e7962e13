/*
 * Parses the bytes into a tree and prints it by one of two recursive walks. A root that has the
 * parts of a keyed archive goes to ArchiveDump, which follows references through the object list
 * and remembers in shown_ what it has printed; any other root goes to dumpPlain. Both walks append
 * to one string and share the scalar formatting. A walk writes a value from the current position
 * without a line break after it: the caller has already written the indentation and key, and ends
 * the line itself.
 */
#include "tools/dump/PropertyListDump.h"

// Sections: scalars, plain property lists, keyed archives, entry point.

#include <plist/plist.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListTree.h"

namespace {

// Enough to recognize a file by its header without filling the output with its contents.
constexpr size_t kDataBytesShown = 32;
// Object graphs of archives are flat lists, so a chain of references can be far deeper than any
// nesting the parser allows; the printer stops following it here.
constexpr size_t kMaxDepth = 256;

// ---- scalars ----------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Other control characters become two hex digits, a tab \x09. The comparison is unsigned so
      // that bytes of 0x80 and above, as in UTF-8 text, pass through unchanged rather than count
      // as negative.
      static const char kDigits[] = "0123456789abcdef";
      out += "\\x";
      out += kDigits[(c >> 4) & 15];
      out += kDigits[c & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The library hands out a copy that the caller must free; a null result reads as empty text.
std::string stringOf(plist_t node) {
  char* value = nullptr;
  plist_get_string_val(node, &value);
  std::string text = value ? value : "";
  free(value);
  return text;
}

std::string realText(double value) {
  char buffer[64];
  // Gives the shortest digits that read back as the same double, whatever the locale: 0.85 stays
  // 0.85, and 120.0 prints as 120. The text is not null-terminated, hence the end pointer.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string dataText(const char* bytes, uint64_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "<" + std::to_string(length) + " bytes";
  if (length > 0) out += ":";
  // Bytes are set in groups of four, so eight bytes print as "4d546864 00000006" after the length.
  for (uint64_t i = 0; i < length && i < kDataBytesShown; ++i) {
    if (i % 4 == 0) out += ' ';
    out += kDigits[(static_cast<unsigned char>(bytes[i]) >> 4) & 15];
    out += kDigits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  if (length > kDataBytesShown) out += " ...";
  return out + ">";
}

// Seconds since 1 January 2001, UTC, as ISO 8601.
std::string dateText(double sinceReferenceDate) {
  constexpr double kReferenceDateIn1970 = 978307200;
  // Rounding down, not toward zero, keeps the fraction positive for dates before 2001: -0.5 is
  // second -1 plus 0.5, which prints as 2000-12-31T23:59:59.5Z.
  double seconds = std::floor(sinceReferenceDate);
  std::time_t unix = static_cast<std::time_t>(seconds + kReferenceDateIn1970);
  std::tm utc{};
  gmtime_r(&unix, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string text = buffer;
  double fraction = sinceReferenceDate - seconds;
  // Drops the leading zero, so 0.5 adds ".5"; whole seconds add nothing.
  if (fraction > 0) text += realText(fraction).substr(1);
  return text + "Z";
}

// The text of a node that holds no other node; empty for arrays and dictionaries.
std::string scalarText(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value ? "true" : "false";
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // Binary lists keep negative numbers as their 64-bit two's complement.
      return value > uint64_t(INT64_MAX) ? std::to_string(static_cast<int64_t>(value)) : std::to_string(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return realText(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: return quoted(stringOf(node));
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // The library counts dates from 2001 as well, so the sum needs no shift before dateText.
      return dateText(double(seconds) + double(microseconds) / 1e6);
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      std::string text = dataText(bytes, length);
      free(bytes);
      return text;
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return "UID " + std::to_string(value);
    }
    default: return "";
  }
}

bool isContainer(plist_t node) {
  plist_type type = plist_get_node_type(node);
  return type == PLIST_ARRAY || type == PLIST_DICT;
}

std::string indent(size_t depth) { return std::string(2 * depth, ' '); }

// Calls visit with each key and value. The key is a copy, freed here; the value still belongs to
// the tree and must not be freed. A null key marks the end. The iterator is freed only after the
// loop, so visit must not throw.
template <class Visit>
void forEachEntry(plist_t dictionary, Visit visit) {
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(dictionary, &iterator);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(dictionary, iterator, &key, &value);
    if (!key) break;
    std::string name = key;
    free(key);
    visit(name, value);
  }
  free(iterator);
}

// ---- plain property lists ---------------------------------------------------------------------

void dumpPlain(plist_t node, size_t depth, std::string& out) {
  // Recursion ends at scalars. Its depth is that of the parsed list, since a plain list has no
  // references to follow.
  if (!isContainer(node)) {
    out += scalarText(node);
    return;
  }
  bool array = plist_get_node_type(node) == PLIST_ARRAY;
  out += array ? "[\n" : "{\n";
  if (array) {
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      out += indent(depth + 1);
      dumpPlain(plist_array_get_item(node, i), depth + 1, out);
      out += '\n';
    }
  } else {
    forEachEntry(node, [&](const std::string& key, plist_t value) {
      out += indent(depth + 1) + key + " = ";
      dumpPlain(value, depth + 1, out);
      out += '\n';
    });
  }
  out += indent(depth) + (array ? "]" : "}");
}

// ---- keyed archives ---------------------------------------------------------------------------

class ArchiveDump {
 public:
  // One flag per object, indexed by its number in the object list; its size also serves as the
  // bound for references.
  explicit ArchiveDump(plist_t objects) : objects_(objects), shown_(plist_array_get_size(objects), false) {}

  // A value inside an archive: a reference is followed, anything else is shown as it is.
  void value(plist_t node, size_t depth, std::string& out) {
    uint64_t uid = 0;
    // This test must come before the container test, because an XML list writes a reference as a
    // dictionary with the key CF$UID.
    if (keyed_archive::uidOf(node, &uid)) return object(uid, depth, out);
    if (!isContainer(node)) return void(out += scalarText(node));
    bool array = plist_get_node_type(node) == PLIST_ARRAY;
    out += array ? "[\n" : "{\n";
    if (array) {
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
        out += indent(depth + 1);
        value(plist_array_get_item(node, i), depth + 1, out);
        out += '\n';
      }
    } else {
      forEachEntry(node, [&](const std::string& key, plist_t item) {
        out += indent(depth + 1) + key + " = ";
        value(item, depth + 1, out);
        out += '\n';
      });
    }
    out += indent(depth) + (array ? "]" : "}");
  }

 private:
  void object(uint64_t uid, size_t depth, std::string& out) {
    // Checked before the number is used as an index or narrowed to 32 bits.
    if (uid >= shown_.size()) return void(out += "<reference " + std::to_string(uid) + " outside the archive>");
    plist_t node = plist_array_get_item(objects_, uint32_t(uid));
    // Object 0 stands for nil when it holds the null marker; the same text at another number is
    // printed as an ordinary string.
    if (uid == 0 && plist_get_node_type(node) == PLIST_STRING && stringOf(node) == keyed_archive::kNull)
      return void(out += "nil");
    // Strings, numbers and other scalars are printed in full at every reference and never marked
    // as shown.
    if (!isContainer(node)) return void(out += scalarText(node));
    std::string name = "#" + std::to_string(uid);
    plist_t classReference = plist_get_node_type(node) == PLIST_DICT ? plist_dict_get_item(node, keyed_archive::kClass)
                                                                      : nullptr;
    if (classReference) name = className(classReference) + " " + name;
    if (shown_[uid]) return void(out += name + " (shown above)");
    // The object is not marked as shown here, so a later reference at a smaller depth can still
    // print it.
    if (depth >= kMaxDepth) return void(out += name + " (too deep to show)");
    // Must be set before the contents are printed: an object that refers back to itself then finds
    // the flag and stops, instead of recursing.
    shown_[uid] = true;
    if (!classReference) return value(node, depth, out);
    out += name + " ";
    coded(node, depth, out);
  }

  // The class is itself an entry of the object list, a dictionary that holds the name. Anything
  // malformed on the way gives "?", so the object's contents are still shown.
  std::string className(plist_t classReference) {
    uint64_t uid = 0;
    if (!keyed_archive::uidOf(classReference, &uid) || uid >= shown_.size()) return "?";
    plist_t entry = plist_array_get_item(objects_, uint32_t(uid));
    plist_t name = plist_get_node_type(entry) == PLIST_DICT ? plist_dict_get_item(entry, keyed_archive::kClassNameKey)
                                                             : nullptr;
    return name && plist_get_node_type(name) == PLIST_STRING ? stringOf(name) : "?";
  }

  // A coded object: collections as their entries, the rest as their keys ("$class" left out).
  void coded(plist_t node, size_t depth, std::string& out) {
    plist_t keys = plist_dict_get_item(node, keyed_archive::kKeysKey);
    plist_t values = plist_dict_get_item(node, keyed_archive::kObjectsKey);
    bool listed = values && plist_get_node_type(values) == PLIST_ARRAY;
    // Keys and values are parallel arrays, paired by index. If the sizes differ they are not
    // paired, and the object falls through to the general form, which shows both arrays as they
    // stand.
    if (listed && keys && plist_get_node_type(keys) == PLIST_ARRAY &&
        plist_array_get_size(keys) == plist_array_get_size(values)) {
      out += "{\n";
      for (uint32_t i = 0; i < plist_array_get_size(keys); ++i) {
        out += indent(depth + 1);
        value(plist_array_get_item(keys, i), depth + 1, out);
        out += " = ";
        value(plist_array_get_item(values, i), depth + 1, out);
        out += '\n';
      }
      out += indent(depth) + "}";
      return;
    }
    // Values without keys are a plain collection, shown as a list.
    if (listed && !keys) {
      out += "[\n";
      for (uint32_t i = 0; i < plist_array_get_size(values); ++i) {
        out += indent(depth + 1);
        value(plist_array_get_item(values, i), depth + 1, out);
        out += '\n';
      }
      out += indent(depth) + "]";
      return;
    }
    out += "{\n";
    forEachEntry(node, [&](const std::string& key, plist_t item) {
      if (key == keyed_archive::kClass) return;
      out += indent(depth + 1) + key + " = ";
      // A real number under this key is a date in seconds since 2001, so 0.5 reads
      // 2001-01-01T00:00:00.5Z. A value of another type is printed as it is.
      if (key == keyed_archive::kTimeKey && plist_get_node_type(item) == PLIST_REAL) {
        double seconds = 0;
        plist_get_real_val(item, &seconds);
        out += dateText(seconds);
      } else {
        value(item, depth + 1, out);
      }
      out += '\n';
    });
    out += indent(depth) + "}";
  }

  plist_t objects_;
  std::vector<bool> shown_;
};

// Checks the types as well as the presence of all three entries, since ArchiveDump and the walk
// over top rely on an array and a dictionary. The outputs are meaningful only when this returns
// true.
bool isKeyedArchive(plist_t root, plist_t* objects, plist_t* top) {
  if (plist_get_node_type(root) != PLIST_DICT) return false;
  plist_t archiver = plist_dict_get_item(root, keyed_archive::kArchiver);
  *objects = plist_dict_get_item(root, keyed_archive::kObjects);
  *top = plist_dict_get_item(root, keyed_archive::kTop);
  return archiver && plist_get_node_type(archiver) == PLIST_STRING && *objects &&
         plist_get_node_type(*objects) == PLIST_ARRAY && *top && plist_get_node_type(*top) == PLIST_DICT;
}

}  // namespace

// ---- entry point ------------------------------------------------------------------------------

std::string PropertyListDump::dump(const uint8_t* bytes, size_t length, std::string* error) {
  PropertyListEncoding encoding = PropertyListEncoding::XML;
  Ref<NSError> failure;
  PropertyListTree tree = PropertyListTree::parse(bytes, length, &encoding, &failure);
  if (!tree) {
    // The caller may pass no error. Every successful dump starts with a heading line, so an empty
    // result always means failure.
    if (error) *error = failure ? failure->localizedDescription()->utf8() : "not a property list";
    return "";
  }
  std::string kind = encoding == PropertyListEncoding::Binary ? "binary" : "XML";
  plist_t objects = nullptr, top = nullptr;
  std::string out;
  if (isKeyedArchive(tree.root(), &objects, &top)) {
    out = "keyed archive (" + kind + " property list, " + std::to_string(plist_array_get_size(objects)) +
          " objects)\n";
    // One ArchiveDump serves all top entries, so an object printed under one of them is only named
    // under the next.
    ArchiveDump archive(objects);
    forEachEntry(top, [&](const std::string& key, plist_t item) {
      out += key + " = ";
      archive.value(item, 0, out);
      out += '\n';
    });
  } else {
    out = kind + " property list\n";
    dumpPlain(tree.root(), 0, out);
    out += '\n';
  }
  return out;
}
