/*
 * Remembers file identities in two maps, by input file and by output key, and keeps one slot per
 * sheet for what its write left. A read has to be recorded before the write of the same sheet,
 * because Wrote copies the input's identity from there. Expected then answers from both maps.
 */
#include "pass/run_files.h"

#include <algorithm>
#include <utility>

void RunFiles::Read(size_t i, const FileIdentity& identity) { readIdentity_.try_emplace(plan_.inputFile[i], identity); }

void RunFiles::Wrote(size_t i, WrittenSheet written) {
  writtenIdentity_[plan_.outputKey[i]] = written.identity;
  auto read = readIdentity_.find(plan_.inputFile[i]);
  if (read != readIdentity_.end()) written.input = read->second;
  written_[i] = std::move(written);
}

std::optional<FileIdentity> RunFiles::Expected(size_t i) const {
  auto written = writtenIdentity_.find(plan_.outputKey[i]);
  // The run's own write goes before the read, since the file is no longer the one that was read.
  if (written != writtenIdentity_.end()) return written->second;
  if (!plan_.outputFile[i]) return std::nullopt;
  auto read = readIdentity_.find(*plan_.outputFile[i]);
  if (read == readIdentity_.end()) return std::nullopt;
  return read->second;
}

bool RunFiles::AnyWrittenFrom(size_t from) const {
  return std::any_of(written_.begin() + std::ptrdiff_t(from), written_.end(),
                     [](const std::optional<WrittenSheet>& w) { return w.has_value(); });
}

std::vector<WrittenSheet> RunFiles::Written() const {
  std::vector<WrittenSheet> written;
  std::map<std::string, size_t> at;  // output -> its place in `written`
  for (size_t i = 0; i < written_.size(); ++i) {
    if (!written_[i]) continue;
    // If sheets 0 and 2 share an output and sheet 1 has another, the result is sheet 2's record,
    // then sheet 1's.
    auto [place, added] = at.try_emplace(plan_.outputKey[i], written.size());
    if (added) written.push_back(*written_[i]);
    else written[place->second] = *written_[i];
  }
  return written;
}
