// The steps of one sheet that need nothing of the rest of the run: decoding it, and writing
// its canvas. The pass schedules them and keeps the books.
#ifndef TESSAROW_SHEET_STEPS_H
#define TESSAROW_SHEET_STEPS_H

#include <optional>
#include <string>

#include "base/failure.h"
#include "files/file_descriptor.h"
#include "files/file_identity.h"
#include "pass/sheet_work.h"
#include "sheet/run_config.h"

// Reads the rest of the sheet's file, whose header is read, and decodes it into work.sheet;
// with --compact keeps a PNG's colour chunks to write again. The file's bytes are let go
// either way.
[[nodiscard]] std::optional<Failure> DecodeSheetWork(SheetWork& work, const RunOptions& options);

// After the decode: with a layout choice the plan made again for the decoded size (the
// header said the size it was made for; the sheet has the last word), and what the drawing
// will lose of the sheet. The reason, when the layout no longer fits.
std::optional<std::string> PlanDecodedLayout(SheetWork& work, const RunOptions& options);

// Then a sheet kept as indices is made ready to be drawn so, or widened to RGBA when it
// leaves no index for the blank; the failure when memory runs out for that.
[[nodiscard]] std::optional<Failure> PrepareDecodedSheet(SheetWork& work, const RunOptions& options);

// Under -o a file beside `output` is written in its folder, opened and checked here,
// whatever the path leads to later; the error names `written`, the file it was for.
std::optional<std::string> OpenFolderOf(const RunOptions& options, const std::string& output,
                                        const std::string& written, FileDescriptor* folder);

// The folder the file `written`, beside `output`, is written in: under -o as OpenFolderOf
// opens it; in place too, so that the file is its name in that folder, never where a link
// there leads.
std::optional<std::string> OpenWriteFolder(const RunOptions& options, const std::string& output,
                                           const std::string& written, FileDescriptor* folder);

// Writes `pixels` to `file` as the run writes its outputs: the default PNG, or with
// --compact the smallest one, with the input's colour `chunks`.
[[nodiscard]] std::optional<Failure> WriteSheetFile(const olc::Sprite& pixels, const PngChunks& chunks,
                                                    const std::string& file, const FileIdentity* unchanged, int folder,
                                                    const RunOptions& options, unsigned jobs, FileIdentity* identity);

// Writes work.canvas to `job`'s output: the default PNG, or with --compact the smallest one,
// with the input's colour chunks; under -o in the folder just checked, whatever its path
// leads to later. On success sets `identity` to the file written; on failure returns the line
// that says so.
std::optional<std::string> WriteSheetWork(const SheetWork& work, const SheetJob& job, const RunOptions& options,
                                          unsigned jobs, FileIdentity* identity);

#endif  // TESSAROW_SHEET_STEPS_H
