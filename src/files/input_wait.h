// Waiting for input that may be slow to come or never come (a pipe nobody writes to), in a
// way that a run being stopped can end.
#ifndef TESSAROW_INPUT_WAIT_H
#define TESSAROW_INPUT_WAIT_H

// Waits until a read of `fd`, opened with O_NONBLOCK, has something to return: bytes, the
// end of the input, or an error. A pipe opened before any writer came is waited on until
// one comes and writes or goes. False, with errno set (EINTR when stopped), when it
// cannot wait or waits are stopped.
bool WaitForInput(int fd);

// Until ResumeInputWaits(), every WaitForInput returns false at once, those already
// waiting included. Safe to call from any thread.
void StopInputWaits();
void ResumeInputWaits();

#endif  // TESSAROW_INPUT_WAIT_H
