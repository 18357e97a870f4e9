// The fixed table of files to remove when a signal ends the run, and the
// handler that removes them.
#include "terminal/signal_cleanup.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

constexpr int kSlotCount = 32;
constexpr std::size_t kPathLength = 4096;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// A slot is in use only once its path is complete; the handler reads nothing else.
struct Slot {
  volatile std::sig_atomic_t used;
  char path[kPathLength];
};
Slot slots[kSlotCount];  // static storage: all free at start

extern "C" void removeFilesAndResignal(int signalNumber) {
  for (Slot& slot : slots)
    if (slot.used) unlink(slot.path);
  // The signal's own action now ends the process, with the status a shell expects.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signalNumber : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeFilesAndResignal;
    sigemptyset(&action.sa_mask);
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);  // one cleanup at a time
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace

int removeOnSignal(const std::string& path) {
  if (path.size() >= kPathLength) return -1;
  installHandlers();
  for (int s = 0; s < kSlotCount; ++s) {
    if (slots[s].used) continue;
    std::memcpy(slots[s].path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is complete before the slot counts
    slots[s].used = 1;
    return s;
  }
  return -1;
}

void releaseOnSignal(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  slots[slot].used = 0;
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signalNumber : kEndingSignals) sigaddset(&ending, signalNumber);
  sigprocmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
