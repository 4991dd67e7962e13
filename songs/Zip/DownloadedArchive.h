#pragma once
// The download pipeline's step for a file that arrived as a zip archive: the archive at `path` is
// extracted into path + ".decompressed", removed, and the folder moved to `path`; when the folder
// then holds a single folder named like `path`'s last component (letter case aside), that folder
// becomes `path` itself, through path + ".hoisted_folder".
//
// A failed extraction fails the file: the archive and the ".decompressed" folder are removed and
// false comes back, so the pipeline can abort instead of installing half a package.

#include <string>

#include "songs/Zip/ZipExtraction.h"

bool extractDownloadedArchive(const std::string& path, const ZipLimits& limits = kSongPackageZipLimits);
