// The front end: reads the arguments into the run configuration and runs the engine application.
#ifndef TESSAROW_COMMAND_LINE_H
#define TESSAROW_COMMAND_LINE_H

#include <string>

// The direction string: exactly four of the upper-case letters N, E, S, W, repeats allowed.
// Fills rowOffsets, sending each letter to its slot in outputOrder; on failure leaves it
// unchanged and says why in *err.
bool ReadDirections(const std::string& directions, std::string* err);

// The value of --to: the upper-case letters N, E, S, W, each once, in the order the rows of
// an output block take. Fills outputOrder; on failure leaves it unchanged and says why in
// *err.
bool ReadOutputOrder(const std::string& order, std::string* err);

// The size argument WIDTHxHEIGHT, split at the first lower-case 'x'; each part is read as
// the standard base-10 string-to-integer conversion reads it (leading white space, a sign,
// digits, the rest ignored) and must fit in 32 bits; the height must be at least 1.
// Fills frameWidth and frameHeight; on failure leaves them unchanged and says why in *err.
bool ReadFrameSize(const std::string& size, std::string* err);

// The value of --jobs: a whole number of at least 1, in decimal digits only. Fills
// jobCount; on failure leaves it unchanged and says why in *err.
bool ReadJobCount(const std::string& jobs, std::string* err);

// The value of --memory: a size such as 512M or 2G. Fills memoryBudget; on failure leaves
// it unchanged and says why in *err.
bool ReadMemoryBudget(const std::string& size, std::string* err);

// The whole program: returns the process exit status.
//   0  every sheet was reordered and written (with --dry-run: read), or help or version shown
//   1  some sheet could not be read or written (each said on standard error)
//  -1  too few or malformed arguments or options; nothing was read or written
//  128 + N  stopped by signal N (SIGINT, SIGTERM, SIGHUP) after the writes in flight
int RunCommandLine(int argc, const char* const* argv);

#endif  // TESSAROW_COMMAND_LINE_H
