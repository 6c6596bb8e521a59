#include "pass/mode_steps.h"

#include <fcntl.h>

#include <cerrno>

#include "files/data_file_check.h"
#include "files/file_descriptor.h"
#include "files/file_failures.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "files/output_name.h"
#include "report/pass_messages.h"

std::optional<std::string> WriteFrameData(const std::vector<Animation>& animations, const WrittenSheet& written,
                                          const RunOptions& options, FileIdentity* identity) {
  const std::string& output = written.path;
  const std::string path = FrameDataPath(output);
  const std::string json =
      FrameDataJson(animations, LastNamePart(output), written.width, written.height, options.frameMs);
  // Beside the sheet, in the folder it was written in; in place too, the data file is its
  // name in that folder, never where a link there leads.
  FileDescriptor folder;
  if (!options.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, &folder))
      return SheetError("write", path, failure->reason);
  if (options.outputDir.empty()) {
    folder = FileDescriptor(open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return SheetError("write", path, SystemFailure(errno).reason);
  }
  // Decided before the sheet was written; looked at again in the very folder written in.
  if (std::optional<Failure> refused = DataFileRefusal(path, folder.get()))
    return SheetError("write", path, "it " + refused->reason);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  if (std::optional<Failure> failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get(), identity))
    return SheetError("write", path, failure->reason);
  return std::nullopt;
}
