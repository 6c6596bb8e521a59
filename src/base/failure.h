// Why an operation failed, handed back as a value: a function that can fail returns
// std::optional<Failure>, empty when it succeeded, and gives any result through its
// out-parameters. The reason is worded to follow "cannot read 'hero.png': ".
#ifndef TESSAROW_FAILURE_H
#define TESSAROW_FAILURE_H

#include <string>
#include <utility>

struct Failure {
  // Only what some caller acts on has a kind of its own.
  enum class Kind {
    kNoSuchFile,        // the file named is not there
    kChangedSinceRead,  // the file to replace is no longer the one expected
    kOther,
  };

  explicit Failure(std::string why, Kind what = Kind::kOther) : kind(what), reason(std::move(why)) {}

  Kind kind;
  std::string reason;
};

#endif  // TESSAROW_FAILURE_H
