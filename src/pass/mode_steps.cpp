#include "pass/mode_steps.h"

#include "files/file_descriptor.h"
#include "files/file_replace.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "sheet/frame_data.h"
#include "report/pass_messages.h"

std::optional<std::string> WriteFrameData(const olc::Sprite& canvas, const std::string& output,
                                          const RunOptions& options, bool* partial_cell) {
  const std::string path = FrameDataPath(output);
  const SheetFrames frames = FramesOfOutput(canvas, options);
  const std::string json = FrameDataJson(frames, LastNamePart(output), canvas.width, canvas.height);
  FileDescriptor folder;
  if (!options.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, &folder))
      return SheetError("write", path, failure->reason);
  const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
  if (std::optional<Failure> failure = ReplaceFile(path, bytes, json.size(), nullptr, folder.get()))
    return SheetError("write", path, failure->reason);
  *partial_cell = frames.partialCell;
  return std::nullopt;
}
