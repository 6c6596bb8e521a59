// What the benchmark programs that time repetitions share: an optional `--reps N` before
// their files, and the median of the times.
#ifndef TESSAROW_BENCH_REPETITIONS_H
#define TESSAROW_BENCH_REPETITIONS_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct Repetitions {
  int reps = 5;
  int firstFile = 1;  // index into argv
};

inline Repetitions ReadRepetitions(int argc, char** argv) {
  Repetitions read;
  if (argc > 2 && std::string(argv[1]) == "--reps") {
    read.reps = std::max(1, std::atoi(argv[2]));
    read.firstFile = 3;
  }
  return read;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

#endif  // TESSAROW_BENCH_REPETITIONS_H
