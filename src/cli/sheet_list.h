// Which sheets a run works on, and where each one is written.
#ifndef TESSAROW_SHEET_LIST_H
#define TESSAROW_SHEET_LIST_H

#include <string>
#include <vector>

#include "sheet/run_config.h"

// Fills options->sheetJobs from the file arguments, in their order. Each
// names a sheet written to OutputPath(outputDir, name); with `recursive`, a folder stands
// for the image files in its tree (FindImageFiles), each written to FoundOutputPath. A
// folder that cannot be read or holds no image file is said on standard error, and makes
// the result false; the others go on. The names `listed` (--files-from) come after the
// arguments and are taken as files a walk found, unless --exclude leaves them out; a
// folder among them is taken as one among the arguments.
bool ListSheets(const std::vector<std::string>& file_arguments, const std::vector<std::string>& listed,
                RunOptions* options);

// Whether no two of `jobs` have the same output: prints, on standard error, one line for
// each sheet whose output an earlier sheet already has, naming both.
bool OutputsDistinct(const std::vector<SheetJob>& jobs);

#endif  // TESSAROW_SHEET_LIST_H
