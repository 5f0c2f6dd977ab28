// The log of radio transfers: one JSON object per line, one line per radio
// and attempt, appended to the file the user names and synced, so a dealer
// keeps the history of every radio across runs.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

// How one radio's attempt ended, as the log and the summary name it.
enum class radio_result {
    verified,         // written (or only compared) and read back equal
    written,          // written, with the read-back skipped
    read_done,        // read into the file named
    verify_mismatch,  // read back, and it differs from what was sent
    written_not_verified,  // written whole, but the read-back got no answer at all
    no_answer,        // the radio said nothing to a read
    read_error,       // a broken record, or the radio fell silent too soon
    line_lost,        // the line failed while the device stayed
    unplugged,        // the device went away (an adapter pulled)
    cancelled,        // Ctrl-C
    not_available,    // the port could not be opened
    refused,          // the radio's image is one the reader refuses
    not_saved,        // the backup or the read's output could not be written
    already_held,     // read first, it held the image already, so it was not written
};

// The log's word for a result.
const char* radio_result_name(radio_result r);

struct radio_log_entry {
    std::string time;     // when the attempt started, local time with its offset
    std::string command;  // program, verify or read
    std::string port;     // as the user named it
    std::string device;   // the device it names
    std::string unit;     // empty without units
    int round = 0;        // 1 for the first round of ports
    std::string file;     // the data file written or compared, or the one read into
    std::string backup;   // the backup's file, when one was kept
    std::string sha256;   // of the 2048-byte image sent, compared or read
    int bytes_sent = 0;   // image bytes written to the radio
    double duration_s = 0;
    double backup_s = -1, write_s = -1, verify_s = -1;  // each phase; -1 not run
    radio_result result = radio_result::verified;
    std::string phase;          // where a failure happened: backup, write, verify, read
    int mismatch_address = -1;  // the first differing address, for a mismatch
    std::string detail;         // the message the person saw, for a failure
};

// The entry as one line of JSON, newline included.
std::string radio_log_line(const radio_log_entry& e);

// The local time now in ISO 8601 with milliseconds and the UTC offset:
// "2024-05-01T12:34:56.789+02:00".
std::string log_time_now();

// The SHA-256 of the bytes, in lower-case hex.
std::string sha256_hex(const unsigned char* data, std::size_t size);

// The log file, appended to from every port's thread.
class radio_log {
  public:
    radio_log() = default;
    ~radio_log();
    radio_log(const radio_log&) = delete;
    radio_log& operator=(const radio_log&) = delete;

    // Opens (creating it if need be) for appending. 0, or the errno.
    int open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // The file's name as it was opened, for messages.
    const std::string& path() const { return path_; }
    // Appends the entry's line whole and syncs it. 0, or the errno; a line
    // that could not be written whole is taken back out of the file.
    int append(const radio_log_entry& e);

  private:
    int write_line(const std::string& line);

    int fd_ = -1;
    std::string path_;
    std::mutex m_;
};
