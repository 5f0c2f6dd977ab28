// The radio's side of the programming wire, without the wire: what the
// radio stores from the records it receives, and the characters it answers
// with, and the pseudo-terminal it answers on (open_pty). The simulator
// program runs it there; tests run it in a thread against the program's
// own serial layer.
//
// The radio takes byte records "AAAADD\r" (address, value, CR) into its
// 2048-byte memory, counts a programming at the end command "0000MB\r",
// and after a wake CR followed by "CCCC00\r" sends its whole memory back as
// byte records in address order. The memory stays from a write to the
// reads after it, so a write can be verified.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace sim {

constexpr int memory_size = 2048;

// Line faults, one each, for trying every way a read can go wrong.
struct faults {
    long stop_after = -1;         // send only this many records (-1: all)
    bool bad_terminator = false;  // one record ends in something other than CR
    bool lower_case = false;      // hexadecimal digits in lower case
    bool shuffled = false;        // records out of order, some of them twice
    bool bad_address = false;     // one record addressed beyond the memory
    bool silent = false;          // no answer at all
    long corrupt = -1;            // this address keeps a changed value when written (-1: none)
    bool no_read_answer = false;  // reads go unanswered once the radio was programmed
    // After each programming the radio leaves programming mode and takes
    // nothing until it is put in programming mode again (enter_programming_mode)
    bool leave_after_write = false;
};

// Where the faulty record goes among the others.
constexpr int fault_position = 16;

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One byte record as the radio sends it.
inline std::string record(unsigned addr, unsigned value, bool lower_case) {
    char buf[16];
    std::snprintf(buf, sizeof buf, lower_case ? "%04x%02x\r" : "%04X%02X\r", addr, value & 0xFFu);
    return buf;
}

// The addresses in the order the radio sends them.
inline std::string answer(const unsigned char* memory, const faults& f) {
    if (f.silent) return {};
    std::string out;
    long sent = 0;
    auto emit = [&](unsigned addr) {
        if (f.stop_after >= 0 && sent >= f.stop_after) return;
        if (sent == fault_position && f.bad_address) out += record(0x0800, 0x55, f.lower_case);
        std::string r = record(addr, memory[addr], f.lower_case);
        if (sent == fault_position && f.bad_terminator) r[6] = 'X';
        out += r;
        ++sent;
    };
    if (f.shuffled) {
        // Highest address first, then the first records once more.
        for (int a = memory_size - 1; a >= 0; --a) emit(static_cast<unsigned>(a));
        for (int a = 0; a < 2 * fault_position; ++a) emit(static_cast<unsigned>(a));
    } else {
        for (int a = 0; a < memory_size; ++a) emit(static_cast<unsigned>(a));
    }
    return out;
}

// A pseudo-terminal for a radio: device is the terminal the program opens;
// the radio's side reads and writes master (non-blocking) and holds slave
// open, so the program may open and close the device as often as it
// likes. Raw, so nothing is changed on the way. False, errno set, when
// none could be had.
inline bool open_pty(int& master, int& slave, std::string& device) {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    device = name;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

class radio {
  public:
    radio() { std::memset(memory, 0xFF, sizeof memory); }

    // Takes one received character; anything the radio answers is added to
    // out. Returns true when the character completed a programming.
    bool receive(unsigned char c, std::string& out) {
        if (left_) return false;
        if (c != '\r') {
            if (line_.size() < 16) line_.push_back(static_cast<char>(c));
            return false;
        }
        std::string line;
        line.swap(line_);
        bool was_awake = awake_;
        awake_ = line.empty();
        if (line == "0000MB") {
            // The end command comes twice; the first after new records counts.
            if (records_since_end_ == 0) return false;
            records_since_end_ = 0;
            ++programmings;
            left_ = fault.leave_after_write;
            return true;
        }
        if (line == "CCCC00" && was_awake) {
            ++reads;
            if (!(fault.no_read_answer && programmings > 0)) out += answer(memory, fault);
            return false;
        }
        if (line.size() == 6) store(line);
        return false;
    }

    // The technician puts the radio in programming mode again: it takes
    // characters as it did before the programming that made it leave.
    void enter_programming_mode() {
        left_ = false;
        line_.clear();
        awake_ = false;
    }
    bool in_programming_mode() const { return !left_; }

    unsigned char memory[memory_size];
    faults fault;
    int programmings = 0;
    int reads = 0;     // read commands taken, answered or not
    long records = 0;  // byte records stored, in all

  private:
    void store(const std::string& line) {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hex_value(line[static_cast<std::size_t>(i)])) < 0) return;
        unsigned addr = static_cast<unsigned>(v[0] << 12 | v[1] << 8 | v[2] << 4 | v[3]);
        if (addr >= static_cast<unsigned>(memory_size)) return;
        unsigned char value = static_cast<unsigned char>(v[4] << 4 | v[5]);
        // A worn cell: the byte keeps one bit flipped.
        if (fault.corrupt == static_cast<long>(addr)) value ^= 0x01;
        memory[addr] = value;
        ++records;
        ++records_since_end_;
    }

    std::string line_;
    bool awake_ = false;
    bool left_ = false;  // out of programming mode
    long records_since_end_ = 0;
};

}  // namespace sim
