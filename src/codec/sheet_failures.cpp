/*
 * Builds the failures of loading and saving sheets, with the wording kept apart from the code that
 * detects them; image sizes go through one helper so that they read alike.
 */
#include "codec/sheet_failures.h"

#include <string>

namespace {

// Pixels(640, 480) gives "640 x 480 pixels", so TooLarge(640, 480) reads "too large (640 x 480
// pixels)".
std::string Pixels(int width, int height) { return std::to_string(width) + " x " + std::to_string(height) + " pixels"; }

}  // namespace

// The only failure here given a kind, so callers can tell a missing file from the rest without
// comparing text.
Failure NoSuchFile() { return Failure("no such file", Failure::Kind::kNoSuchFile); }
Failure NotAnImage() { return Failure("not a readable image"); }
Failure TooLargeToLoad() { return Failure("too large to load"); }
Failure TooLarge(int width, int height) { return Failure("too large (" + Pixels(width, height) + ")"); }
Failure TooLittleData(int width, int height) { return Failure("too little data for " + Pixels(width, height)); }
Failure TooLargeForImage(int width, int height) {
  return Failure("too large for an image of " + Pixels(width, height));
}
Failure InflatesPastSize(int width, int height) {
  return Failure("its data inflates to more than " + Pixels(width, height) + " need");
}
Failure NoMemoryToLoad() { return Failure("not enough memory to load it"); }

Failure EmptyFileName() { return Failure("empty file name"); }
Failure NoMemoryToEncode() { return Failure("not enough memory to encode it"); }
