/*
 * Builds a property list dictionary in memory, turns it into XML text and writes that text to a
 * file in one go. write() adds keys through setText() and setLevels(), which leave a key out when
 * its value is absent or its list empty. The root dictionary takes over each node put into it, so
 * freeing the root frees the whole tree. The file is opened only once the XML exists.
 */
#include "tools/songpack/InfoPlistWriter.h"

#include <plist/plist.h>

#include <fstream>
#include <memory>

namespace {

struct PlistFree {
  void operator()(plist_t plist) const { plist_free(plist); }
};
struct XmlFree {
  void operator()(char* xml) const { plist_to_xml_free(xml); }
};

// An absent value adds no key at all, which a reader can tell apart from an empty string.
void setText(plist_t dictionary, const char* key, const std::optional<std::string>& value) {
  if (value) plist_dict_set_item(dictionary, key, plist_new_string(value->c_str()));
}

void setLevels(plist_t dictionary, const char* key, const std::vector<int>& levels) {
  if (levels.empty()) return;
  plist_t array = plist_new_array();
  for (int level : levels) plist_array_append_item(array, plist_new_uint(uint64_t(level)));
  plist_dict_set_item(dictionary, key, array);
}

}  // namespace

bool InfoPlistWriter::write(const std::string& path, const SongMetadata& metadata, const std::vector<int>& levels,
                            double audioFileDuration, std::string* error) {
  std::unique_ptr<void, PlistFree> root(plist_new_dict());
  plist_t info = root.get();
  setText(info, "kBBHDownloadableItemTitleKey", metadata.title);
  setText(info, "kBBHDownloadableItemSubtitleKey", metadata.artist);
  setText(info, "kBBHGenre", metadata.genre);
  if (metadata.version)
    plist_dict_set_item(info, "kBBHDownloadableItemVersionKey", plist_new_uint(uint64_t(*metadata.version)));
  if (metadata.locked) plist_dict_set_item(info, "locked", plist_new_bool(*metadata.locked));
  setLevels(info, "availableDifficultyLevels", levels);
  plist_dict_set_item(info, "audioFileDuration", plist_new_real(audioFileDuration));
  setText(info, "themeName", metadata.themeName);
  // Property list keys are strings, so level 2 becomes the key "2".
  if (!metadata.levelThemes.empty()) {
    plist_t themes = plist_new_dict();
    for (const auto& [level, theme] : metadata.levelThemes)
      plist_dict_set_item(themes, std::to_string(level).c_str(), plist_new_string(theme.c_str()));
    plist_dict_set_item(info, "levelThemes", themes);
  }
  setText(info, "kBBHiTunesLink", metadata.iTunesLink);
  setText(info, "kBBHBandLink", metadata.bandLink);
  setLevels(info, "bossLevels", metadata.bossLevels);
  setLevels(info, "lockedLevels", metadata.lockedLevels);

  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(info, &xml, &length);
  // Takes ownership at once, so both returns below free the text.
  std::unique_ptr<char, XmlFree> text(xml);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // The null test comes first because write() would read from the pointer. A file that did not
  // open fails in write(), and flush() brings out errors that buffering would otherwise hide until
  // after the return.
  if (!xml || !file.write(xml, length) || !file.flush()) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}
