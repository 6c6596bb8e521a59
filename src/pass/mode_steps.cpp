#include "pass/mode_steps.h"

#include "files/file_descriptor.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "report/pass_messages.h"

std::optional<std::string> WriteFrameData(const std::vector<Animation>& animations, const WrittenSheet& written,
                                          const RunOptions& options) {
  const std::string& output = written.path;
  const std::string path = FrameDataPath(output);
  const std::string json = FrameDataJson(animations, LastNamePart(output), written.width, written.height,
                                         options.frameMs);
  FileDescriptor folder;
  if (!options.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, &folder))
      return SheetError("write", path, failure->reason);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  if (std::optional<Failure> failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get()))
    return SheetError("write", path, failure->reason);
  return std::nullopt;
}
