// How many files a process may hold open at once.
#ifndef TESSAROW_OPEN_FILE_LIMIT_H
#define TESSAROW_OPEN_FILE_LIMIT_H

#include <cstddef>

// How many of `wanted` files may be held open beside `reserve` other descriptors; the soft
// limit is raised towards the hard one when it is lower.
size_t FilesThatMayStayOpen(size_t wanted, size_t reserve);

#endif  // TESSAROW_OPEN_FILE_LIMIT_H
