// The lock files serial programs on Linux share, so that this program and a
// terminal program never talk over each other on one adapter: a file
// "LCK..<device>" in the lock directory holding the owner's process number
// as ten ASCII characters and a newline ("      1234\n"). A lock whose
// process is gone is stale and is taken over; a lock whose bytes name no
// process is left for a person to remove.
//
// The lock directory is /var/lock unless QOR_LOCK_DIR names another (set
// and not empty), or serial_lock_set_dir did; tests point it at a
// temporary directory.
#pragma once

#include <cstddef>
#include <string>

// The directory lock files are looked for and made in.
std::string serial_lock_dir();
// Makes dir the lock directory for this process; null or empty goes back
// to QOR_LOCK_DIR or /var/lock.
void serial_lock_set_dir(const char* dir);

// The lock file of a device, after its links are followed: the lock
// directory, "/LCK..", and the device's name below /dev with each '/' as
// '_' (/dev/ttyUSB0 gives LCK..ttyUSB0, /dev/pts/3 LCK..pts_3; a device
// outside /dev gives its own file name). Empty when the device does not
// exist.
std::string serial_lock_path(const char* device_path);

// What the bytes of a lock file say: the process number they hold for
// (> 0), or -1 when they name no process. Text is ASCII digits, after the
// spaces of the ten-character form and before a newline (blanks and a CR
// there too), whatever its length: "      1234\n", "110\n", "42". Some
// old programs wrote the number as a 4-byte binary integer of this
// machine's order; four bytes that are not text are read so, when they
// hold a number a process can have. Anything else (an empty file, one
// being written, words, a number no process can have) names no process.
int serial_lock_owner(const char* bytes, std::size_t size);

// The process number of the live process whose lock file holds the
// device: another process's, or this one's while it has the port open.
// 0 when no live process holds it (no lock file, a stale one, no such
// device); -1 when a lock file is there but names no process (it is not
// taken over: its owner may be writing it).
int serial_lock_holder(const char* device_path);

enum class serial_lock_result {
    taken,       // the lock file is ours now
    held,        // a live process holds it (*holder: its number, or -1 for none named)
    unwritable,  // the lock directory cannot be written: nobody else's lock was found
};

// Takes the lock file lock_path (from serial_lock_path) for this process,
// removing a stale one first. The first time the directory proves
// unwritable, the notice (if set) is told so.
serial_lock_result serial_lock_take(const std::string& lock_path, int* holder);

// Removes a lock file this process took; one that names another process
// is left alone.
void serial_lock_remove(const std::string& lock_path);

// Called once (the first time after it is set), with one line of text,
// when lock files cannot be written and ports are held by their exclusive
// open alone. The layer prints nothing itself. Null: nobody is told.
void serial_lock_set_notice(void (*notice)(const char* text));
