// Making and opening the folders that an output needs inside the output folder.
#ifndef TESSAROW_OUTPUT_FOLDER_H
#define TESSAROW_OUTPUT_FOLDER_H

#include <optional>
#include <string>

#include "base/failure.h"
#include "files/file_descriptor.h"

// Opens the output folder `dir` the user chose, making the folders missing on its way with
// `make` (as "mkdir -p", mode 0777 less the umask). The links on the way are followed as the
// kernel follows them, except a link of another user in a sticky, world-writable folder
// (MayFollowLink), which could send the outputs into that user's folders. The failure's
// reason is a whole message: "cannot use output folder 'out': not a folder".
std::optional<Failure> OpenChosenFolder(const std::string& dir, bool make, FileDescriptor* folder);

// Makes every missing folder between `output_dir` and the file `output_file`, as "mkdir -p"
// does (mode 0777 less the umask), and gives the open folder that is to hold the file, for
// ReplaceFile to write in without looking the path up again. REQUIRES: `output_file` lies
// below `output_dir`, as OutputPath and FoundOutputPath give it. A folder on the way that is
// a symbolic link is not followed, since it may lead out of `output_dir` (a link planted by
// anyone else who may write there): that is a failure. `output_dir` itself is the user's
// choice and may be a link. The failure's reason names the folder ("cannot make folder
// 'out/pack': permission denied"); *folder is then left as it was.
[[nodiscard]] std::optional<Failure> OpenOutputFolder(const std::string& output_dir, const std::string& output_file,
                                                      FileDescriptor* folder);

#endif  // TESSAROW_OUTPUT_FOLDER_H
