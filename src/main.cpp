/*
 * Runs the command line between the checks of the standard streams and FinishStandardOutput, whose
 * result is the exit status.
 */
#include "cli/command_line.h"
#include "cli/standard_streams.h"

int main(int argc, char** argv) {
  if (!OpenClosedStandardStreams()) return 1;
  CheckStandardOutput();
  CheckStandardError();
  return FinishStandardOutput(RunCommandLine(argc, argv));
}
