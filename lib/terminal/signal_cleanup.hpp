// Scratch and temporary files that must not outlive a run that a signal ends
// (an interrupt from the keyboard, terminate, hang-up, quit, a broken pipe).
// Their names are held in a fixed table that the signal handler walks without
// allocating; it removes them and lets the signal take its usual course. The
// ordinary ends of a run remove such files themselves (AtomicFile, the plot
// file of the graphics layer).
#pragma once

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
