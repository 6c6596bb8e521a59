/*
 * Makes the directory, then has pool threads name, encode and write one file per index, and
 * reports the failures once all are done. The callbacks run on several threads at once, so they
 * must not change shared state without a lock.
 */
#include "corpus_files.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "base/thread_pool.h"
#include "codec/sheet_failures.h"
#include "files/file_replace.h"

namespace fs = std::filesystem;

bool WriteCorpusFiles(const fs::path& dir, size_t count, const std::function<std::string(size_t)>& name,
                      const std::function<std::vector<unsigned char>(size_t)>& png) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_corpus: cannot create '%s': %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  // One slot per file: tasks write only their own, so no lock is needed and messages print in
  // index order.
  std::vector<std::string> errors(count);
  ForEachIndex(count, std::thread::hardware_concurrency(), [&](size_t i) {
    const std::string path = (dir / name(i)).string();
    const std::vector<unsigned char> bytes = png(i);
    std::optional<Failure> failure = bytes.empty() ? NoMemoryToEncode() : ReplaceFile(path, bytes.data(), bytes.size());
    if (failure) errors[i] = "make_corpus: cannot write '" + path + "': " + failure->reason;
  });
  bool ok = true;
  for (const std::string& error : errors)
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ok = false;
    }
  return ok;
}
