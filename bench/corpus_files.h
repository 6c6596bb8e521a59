// Writing a corpus's files: the part every corpus maker shares.
#ifndef TESSAROW_BENCH_CORPUS_FILES_H
#define TESSAROW_BENCH_CORPUS_FILES_H

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Makes `dir` and writes `count` files into it on all cores: file i is named name(i) and
// holds png(i) (empty: it could not be encoded). False, with a line on standard error for
// each failure, when any file could not be written.
bool WriteCorpusFiles(const std::filesystem::path& dir, size_t count, const std::function<std::string(size_t)>& name,
                      const std::function<std::vector<unsigned char>(size_t)>& png);

#endif  // TESSAROW_BENCH_CORPUS_FILES_H
