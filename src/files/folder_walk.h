// Finding the image files of a folder tree, for runs over a whole art pack.
#ifndef TESSAROW_FOLDER_WALK_H
#define TESSAROW_FOLDER_WALK_H

#include <string>
#include <vector>

#include "base/failure.h"

// Whether `name` ends in the extension of a format the decoder reads (png, jpg, jpeg, bmp,
// tga, gif, psd, pnm, ppm, pgm, hdr, pic), in any case.
bool HasImageExtension(const std::string& name);

// Every regular file (or link to one) with an image extension in the tree under `folder`,
// as paths relative to it, sorted byte by byte. Entries whose names start with "." are
// skipped, folders with all they hold, and links to folders are not followed, so the walk
// stays in the tree and ends. A folder that cannot be read is left out, the walk going on
// with the rest: each is one of the failures returned, none when every folder was read
// ("cannot read folder 'pack/x': permission denied").
std::vector<Failure> FindImageFiles(const std::string& folder, std::vector<std::string>* found);

#endif  // TESSAROW_FOLDER_WALK_H
