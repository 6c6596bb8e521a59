// The front end: reads the arguments into the run configuration and runs the engine application.
#ifndef TESSAROW_COMMAND_LINE_H
#define TESSAROW_COMMAND_LINE_H

// The whole program: returns the process exit status.
//   0  every sheet was reordered and written (with --dry-run: read), or help or version shown
//   1  some sheet could not be read or written (each said on standard error)
//  -1  too few or malformed arguments or options; nothing was read or written
//  128 + N  stopped by signal N (SIGINT, SIGTERM, SIGHUP) after the writes in flight
int RunCommandLine(int argc, const char* const* argv);

#endif  // TESSAROW_COMMAND_LINE_H
