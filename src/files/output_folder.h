// Making and opening the folders that an output needs inside the output folder.
#ifndef TESSAROW_OUTPUT_FOLDER_H
#define TESSAROW_OUTPUT_FOLDER_H

#include <string>

#include "files/file_descriptor.h"

// Makes every missing folder between `output_dir` and the file `output_file`, as "mkdir -p"
// does (mode 0777 less the umask), and gives the open folder that is to hold the file, for
// ReplaceFile to write in without looking the path up again. REQUIRES: `output_file` lies
// below `output_dir`, as OutputPath and FoundOutputPath give it. A folder on the way that is
// a symbolic link is not followed, since it may lead out of `output_dir` (a link planted by
// anyone else who may write there): that is a failure. `output_dir` itself is the user's
// choice and may be a link. On failure the descriptor is not open and *err says why.
FileDescriptor OpenOutputFolder(const std::string& output_dir, const std::string& output_file,
                                std::string* err);

#endif  // TESSAROW_OUTPUT_FOLDER_H
