#include "pass/sheet_steps.h"

#include <algorithm>

#include "codec/sheet_decode.h"
#include "codec/sheet_save.h"
#include "files/file_descriptor.h"
#include "files/output_folder.h"
#include "report/pass_messages.h"

std::optional<Failure> DecodeSheetWork(SheetWork& work, const RunOptions& options) {
  if (std::optional<Failure> failure = work.read.Finish()) return failure;
  work.sheet = std::make_unique<olc::Sprite>();
  const std::vector<unsigned char>& bytes = work.read.bytes();
  std::optional<Failure> failure = DecodeSheet(bytes.data(), bytes.size(), work.sheet.get());
  if (options.compactOutput) work.chunks = ReadColourChunks(bytes.data(), bytes.size());
  work.inputBytes = work.read.fileSize();
  work.read.Release();
  if (failure) return failure;
  work.loss = CountLoss(*work.sheet, options.geometry, options.copyAlpha, options.keepTail);
  return std::nullopt;
}

std::optional<std::string> WriteSheetWork(const SheetWork& work, const SheetJob& job, const RunOptions& options,
                                          unsigned jobs, FileIdentity* identity) {
  const std::string& output = job.output;
  FileDescriptor folder;
  if (!options.outputDir.empty())
    if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, &folder))
      return SheetError("write", output, failure->reason);
  const FileIdentity* unchanged = work.expected ? &*work.expected : nullptr;
  const std::optional<Failure> failure =
      options.compactOutput
          ? SaveCompactPng(*work.canvas, work.chunks, output, std::min(jobs, 3u), unchanged, folder.get(), identity)
          : SaveSheet(*work.canvas, output, unchanged, folder.get(), identity);
  if (!failure) return std::nullopt;
  if (failure->kind == Failure::Kind::kChangedSinceRead) return ChangedError(output, failure->reason);
  return WriteError(job.input, output, failure->reason);
}
