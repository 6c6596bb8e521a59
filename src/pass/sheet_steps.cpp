/*
 * Takes one sheet through its decode, its layout and loss, its preparation for drawing, and its
 * write, with SheetWork holding the state between the calls. A decoded sheet is held either as
 * indices or as RGBA pixels, and the steps branch on which pointer is set. Planning and preparing
 * need a decode that succeeded, and WriteSheetWork needs a canvas that has been drawn. The decode
 * and prepare steps report a Failure, while the folder steps and WriteSheetWork return the
 * finished message.
 */
#include "pass/sheet_steps.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "codec/sheet_decode.h"
#include "codec/sheet_failures.h"
#include "codec/sheet_save.h"
#include "files/file_descriptor.h"
#include "files/file_failures.h"
#include "files/link_walk.h"
#include "files/output_folder.h"
#include "report/pass_messages.h"
#include "sheet/indexed_sheet.h"

namespace {

// Whether the run may keep a palette sheet as indices through its draw: the dry run, the
// check and --split look at the pixels themselves.
bool KeepsIndices(const RunOptions& options) { return !options.dryRun && !options.checkGrid && !options.split; }

}  // namespace

std::optional<Failure> DecodeSheetWork(SheetWork& work, const RunOptions& options) {
  if (std::optional<Failure> failure = work.read.Finish()) return failure;
  const std::vector<unsigned char>& bytes = work.read.bytes();
  std::optional<Failure> failure;
  if (KeepsIndices(options)) {
    work.indexedSheet = std::make_unique<olc::IndexSprite>();
    // Failing to decode as indices is no error: the pointer is dropped and the same bytes are
    // decoded to RGBA below, and only that failure is reported.
    if (!DecodeIndexedSheet(bytes.data(), bytes.size(), work.indexedSheet.get())) work.indexedSheet.reset();
  }
  if (!work.indexedSheet) {
    work.sheet = std::make_unique<olc::Sprite>();
    failure = DecodeSheet(bytes.data(), bytes.size(), work.sheet.get());
  }
  // The chunks and the file size are taken before Release, and also when the decode has failed.
  if (options.compactOutput) work.chunks = ReadColourChunks(bytes.data(), bytes.size());
  work.inputBytes = work.read.fileSize();
  work.read.Release();
  return failure;
}

std::optional<std::string> PlanDecodedLayout(SheetWork& work, const RunOptions& options) {
  if (work.layout) {
    std::string reason;
    work.layout = PlanLayout(SheetSizeOf(work), options, &reason);
    // Returns before the loss is counted, so work.loss is not updated for a layout that does not
    // fit.
    if (!work.layout) return reason;
  }
  // Generic because the indexed and the RGBA sheet are different types that go through the same
  // choice of count.
  auto lossOf = [&](const auto& sheet) {
    return work.layout ? CountLayoutLoss(sheet, *work.layout, options)
                       : CountLoss(sheet, options.geometry, options.copyAlpha, options.keepTail);
  };
  work.loss = work.indexedSheet ? lossOf(*work.indexedSheet) : lossOf(*work.sheet);
  return std::nullopt;
}

std::optional<Failure> PrepareDecodedSheet(SheetWork& work, const RunOptions& options) {
  if (!work.indexedSheet || PrepareIndexedSheet(work.indexedSheet.get(), !options.copyAlpha)) return std::nullopt;
  // Moving the indices out leaves work.sheet as the only holder, which SheetSizeOf relies on,
  // since it looks at indexedSheet first. If widening runs out of memory both pointers are empty,
  // so the sheet must not go on to a later step.
  const std::unique_ptr<olc::IndexSprite> indexed = std::move(work.indexedSheet);
  try {
    work.sheet = std::make_unique<olc::Sprite>(indexed->Widened());
  } catch (const std::bad_alloc&) {
    return NoMemoryToLoad();
  }
  return std::nullopt;
}

std::optional<std::string> OpenFolderOf(const RunOptions& options, const std::string& output,
                                        const std::string& written, FileDescriptor* folder) {
  // Without an output folder this succeeds and leaves `folder` as the caller passed it.
  if (options.outputDir.empty()) return std::nullopt;
  if (std::optional<Failure> failure = OpenOutputFolder(options.outputDir, output, folder))
    return SheetError("write", written, failure->reason);
  return std::nullopt;
}

std::optional<std::string> OpenWriteFolder(const RunOptions& options, const std::string& output,
                                           const std::string& written, FileDescriptor* folder) {
  // In place the folder comes from the path of `written` itself. O_PATH gives a handle that stands
  // for the folder without opening it for reading, and O_DIRECTORY makes the open fail on anything
  // else.
  if (!options.outputDir.empty()) return OpenFolderOf(options, output, written, folder);
  *folder = FileDescriptor(open(FolderOf(written).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder->get() < 0) return SheetError("write", written, SystemFailure(errno).reason);
  return std::nullopt;
}

std::optional<Failure> WriteSheetFile(const olc::Sprite& pixels, const PngChunks& chunks, const std::string& file,
                                      const FileIdentity* unchanged, int folder, const RunOptions& options,
                                      unsigned jobs, FileIdentity* identity) {
  // The compact writer gets at most three jobs: 8 become 3, and 2 stay 2. The default writer takes
  // neither the jobs nor the chunks.
  return options.compactOutput ? SaveCompactPng(pixels, chunks, file, std::min(jobs, 3u), unchanged, folder, identity)
                               : SaveSheet(pixels, file, unchanged, folder, identity);
}

std::optional<std::string> WriteSheetWork(const SheetWork& work, const SheetJob& job, const RunOptions& options,
                                          unsigned jobs, FileIdentity* identity) {
  const std::string& output = job.output;
  FileDescriptor folder;
  if (std::optional<std::string> failed = OpenFolderOf(options, output, output, &folder)) return failed;
  // Points into `work`, so it is good for the whole call; null means there is no identity to hold
  // the old file to.
  const FileIdentity* unchanged = work.expected ? &*work.expected : nullptr;
  const std::optional<Failure> failure =
      work.indexedCanvas
          ? SaveCompactPng(*work.indexedCanvas, work.chunks, output, std::min(jobs, 3u), unchanged, folder.get(),
                           identity)
          : WriteSheetFile(*work.canvas, work.chunks, output, unchanged, folder.get(), options, jobs, identity);
  if (!failure) return std::nullopt;
  // A file that changed since it was read gets its own message, about the output alone; other
  // failures name the input as well.
  if (failure->kind == Failure::Kind::kChangedSinceRead) return ChangedError(output, failure->reason);
  return WriteError(job.input, output, failure->reason);
}
