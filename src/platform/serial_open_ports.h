// The serial layer's table of the ports this process has open, kept so
// that a signal can let every one of them go: its saved line settings and
// modem lines put back, the exclusive use given up, its lock file removed.
// Only serial_open.cpp uses it.
//
// A place is filled while its port is opened and published with the
// descriptor last, as a lock-free sig_atomic_t, so a signal handler on any
// thread sees either nothing or everything it needs; whichever of the
// handler and the normal close takes the descriptor first puts the port
// back, never both.
#pragma once

#include <termios.h>

#include <string>

struct serial_open_record {
    int fd;
    termios saved;
    bool modem_lines;
    int saved_lines;
};

// Reserves a place for a port on the device whose lock file is lock_path.
// -1 when this process has that device open already (*err EBUSY) or every
// place is taken (*err EMFILE).
int open_ports_reserve(const std::string& lock_path, int* err);

// The lock file of the place is this process's now: the signal path
// removes it from here on.
void open_ports_lock_taken(int slot);
// Takes the lock file back from the signal path: true when it is still
// there for the caller to remove.
bool open_ports_lock_withdraw(int slot);

// The port is open and changed: from now on the signal path puts it back.
void open_ports_publish(int slot, const serial_open_record& record);
// Takes the port back from the signal path: true when the caller still
// has to put it back (no signal did).
bool open_ports_withdraw(int slot);

// The place is free for another port.
void open_ports_free(int slot);

// Every published port put back, every lock file removed. Only calls a
// signal handler may make.
void open_ports_release_on_signal();

// Line settings put back, retried when a signal interrupts; async-signal-safe.
int restore_line_settings(int fd, const termios& saved);
// DTR and RTS as they were found, on a device that has them;
// async-signal-safe.
void put_modem_lines_back(int fd, bool modem_lines, int saved_lines);
