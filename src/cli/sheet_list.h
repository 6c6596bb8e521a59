// Which sheets a run works on, and where each one is written.
#ifndef TESSAROW_SHEET_LIST_H
#define TESSAROW_SHEET_LIST_H

#include <string>
#include <vector>

// Fills sheetFiles and outputFiles from the file arguments, in their order. Each names a
// sheet written to OutputPath(outputDir, name); with `recursive`, a folder stands for the
// image files in its tree (FindImageFiles), each written to FoundOutputPath. A folder
// that cannot be read or holds no image file is said on standard error and sets
// anySheetFailed; the others go on.
void ListSheets(const std::vector<std::string>& file_arguments);

// Whether no two sheets have the same output: prints, on standard error, one line for each
// sheet whose output an earlier sheet already has, naming both.
bool OutputsDistinct();

#endif  // TESSAROW_SHEET_LIST_H
