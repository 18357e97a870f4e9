// Scratch and temporary files that must not outlive a run that a signal ends
// (an interrupt from the keyboard, terminate, hang-up, quit, a broken pipe).
// Their names are held in a fixed table that the signal handler walks without
// allocating; it removes them and lets the signal take its usual course. The
// ordinary ends of a run remove such files themselves (AtomicFile, the plot
// file of the graphics layer).
#pragma once

#include <signal.h>

#include <string>

// Registers path for removal on a signal; the handlers are installed on the
// first call, for each signal whose action is still the default (a signal the
// caller's shell ignores, as nohup does, stays ignored). Returns the slot to
// release, or -1 when the path is too long or the table is full (the file is
// then not covered).
int removeOnSignal(const std::string& path);

// The file is no longer to be removed (committed, or removed already). A slot
// of -1 is ignored.
void releaseOnSignal(int slot);

// Holds back the signals that end a run (those above) while it lives, so that
// a step and the bookkeeping of what a signal removes happen together: a file
// that has just taken its final name is released from removal before any
// pending signal is acted on. A signal that arrives meanwhile is acted on when
// the block ends.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};
