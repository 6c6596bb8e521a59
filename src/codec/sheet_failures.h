// Why a sheet file could not be loaded or saved: the reasons the codec gives, each worded
// here once. They follow "cannot read 'hero.png': " or "cannot write 'hero.png': ".
#ifndef TESSAROW_SHEET_FAILURES_H
#define TESSAROW_SHEET_FAILURES_H

#include "base/failure.h"

// "no such file", a kNoSuchFile: the file to read is not there.
Failure NoSuchFile();
Failure NotAnImage();
// A file or image beyond what the decoder can take, its size unknown.
Failure TooLargeToLoad();
// An image of more pixels than a sheet may have.
Failure TooLarge(int width, int height);
// A header announcing more pixels than the bytes behind it could hold.
Failure TooLittleData(int width, int height);
// A file larger than any image of the size its header announces could be.
Failure TooLargeForImage(int width, int height);
// A PNG whose compressed data inflates to more than its header's size needs.
Failure InflatesPastSize(int width, int height);
Failure NoMemoryToLoad();

Failure EmptyFileName();
Failure NoMemoryToEncode();

#endif  // TESSAROW_SHEET_FAILURES_H
