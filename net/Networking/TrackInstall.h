#pragma once
// Installing a downloaded song. A song downloads into Documents/Tracks/<id>.<type>.download and,
// once its queue has finished, takes the place of Documents/Tracks/<id>.<type> in one rename
// exchange, only when it reads as a song; then it joins the song library. Until then the earlier
// version stays installed and playable, and a download that fails or does not read as a song
// leaves it as it was.

#include <string>

#include "platform/runtime/NSObject.h"

class BBHDownloadableItem;
class BBHTrack;

// Empty when the item's id or type is not a plain name (empty, ".", ".." or holding "/").
std::string trackDownloadFolder(const BBHDownloadableItem& item);

// The installed song, added to the library; nil when the folder (a "….download" one) does not
// read as a song or cannot be put in place. The download folder is gone afterwards either way.
Ref<BBHTrack> installDownloadedTrack(const std::string& downloadFolder);
