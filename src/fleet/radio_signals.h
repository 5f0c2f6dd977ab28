// Ctrl-C while radio commands run. The first Ctrl-C (or SIGTERM, SIGHUP)
// asks every port to stop after the character on the line: each thread
// sees it in its cancel test, closes its port with the settings put back
// and logs "cancelled". A second one lets every open port go at once and
// ends the program. A signal ignored when the guard is made (a run under
// nohup, or in the background of a script) is left ignored.
#pragma once

#include <csignal>

class radio_cancel_guard {
  public:
    // Installs the handlers, except for signals that are ignored; the old
    // ones come back at destruction.
    radio_cancel_guard();
    ~radio_cancel_guard();
    radio_cancel_guard(const radio_cancel_guard&) = delete;
    radio_cancel_guard& operator=(const radio_cancel_guard&) = delete;
};

// True once a cancel was asked for.
bool radio_cancel_requested();
// The exit status of a cancel: 130 for Ctrl-C, 128 + the signal otherwise.
int radio_cancel_status();
// A descriptor that becomes readable at the cancel, for waits to watch; -1
// before a guard is installed.
int radio_cancel_fd();

// Blocks the cancel signals in this thread while it lives, so the threads
// it starts leave them to the main thread.
class radio_signals_blocked {
  public:
    radio_signals_blocked();
    ~radio_signals_blocked();

  private:
    sigset_t old_;
};
