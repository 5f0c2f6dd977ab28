#include "cli/cli_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "cli/cli.h"
#include "encoding/eeprom_image.h"
#include "files/data_file_check.h"
#include "platform/text_format.h"

int cli_verbosity = 1;

namespace {

void put_message(const std::string& prefix, const std::string& thing, const std::string& text) {
    std::string line = "qor: " + prefix;
    if (!thing.empty()) line += thing + ": ";
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

constexpr std::size_t largest_input = 64u << 20;  // no plan or data file comes near

// The size cli_read_data_file gives a stream that ran past the largest
// input: how far it reached says nothing.
constexpr std::size_t beyond_largest_input = static_cast<std::size_t>(-1);

// An open input, closed on every way out.
class input_file {
  public:
    explicit input_file(const std::string& path) : path_(path) {
        if (path == "-") {
            fd_ = STDIN_FILENO;
            return;
        }
        // Opened without waiting: a FIFO nothing writes to would hold the
        // open for ever, and a serial device its carrier. Reads then wait
        // as usual, and a FIFO with no writer reads as empty.
        do fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            cli_error(path, text_format("cannot open: %s", std::strerror(errno)));
            return;
        }
        const int flags = fcntl(fd_, F_GETFL);
        if (flags == -1 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            cli_error(path, text_format("cannot read: %s", std::strerror(errno)));
            close(fd_);
            fd_ = -1;
        }
    }
    ~input_file() {
        if (fd_ > STDIN_FILENO) close(fd_);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    bool is_open() const { return fd_ >= 0; }

    // The length of a regular file; false for a pipe or a terminal.
    bool regular_size(std::size_t& size) const {
        struct stat st;
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        size = static_cast<std::size_t>(st.st_size);
        return true;
    }

    // Reads to the end, keeping at most keep bytes and counting at most
    // count_limit + 1. False, told, on a read error.
    bool read_all(std::string& bytes, std::size_t keep, std::size_t count_limit,
                  std::size_t& total) {
        bytes.clear();
        total = 0;
        char buffer[65536];
        while (total <= count_limit) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                cli_error(cli_file_name(path_),
                          text_format("cannot read: %s", std::strerror(errno)));
                return false;
            }
            if (n == 0) break;
            const std::size_t got = static_cast<std::size_t>(n);
            if (bytes.size() < keep) bytes.append(buffer, std::min(got, keep - bytes.size()));
            total += got;
        }
        return true;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

namespace {
// Radios' threads may tell errors too.
std::mutex last_error_mutex;
std::string last_error_text;
}  // namespace

void cli_error(const std::string& thing, const std::string& text) {
    {
        std::lock_guard<std::mutex> l(last_error_mutex);
        last_error_text = text;
    }
    put_message("", thing, text);
}

std::string cli_last_error() {
    std::lock_guard<std::mutex> l(last_error_mutex);
    return last_error_text;
}

void cli_warning(const std::string& thing, const std::string& text) {
    if (cli_verbosity > 0) put_message("warning: ", thing, text);
}

void cli_note(const std::string& thing, const std::string& text) {
    if (cli_verbosity > 0) put_message("", thing, text);
}

std::string cli_file_name(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

bool cli_read_file(const std::string& path, std::string& bytes) {
    input_file in(path);
    if (!in.is_open()) return false;
    std::size_t total = 0;
    if (!in.read_all(bytes, largest_input, largest_input, total)) return false;
    if (total > largest_input) {
        cli_error(cli_file_name(path), "too large (more than 64 MiB)");
        return false;
    }
    return true;
}

bool cli_read_data_file(const std::string& path, std::string& bytes, std::size_t& size) {
    input_file in(path);
    if (!in.is_open()) return false;
    std::size_t total = 0;
    const bool regular = in.regular_size(size);
    // A regular file says its length; a long one is not read past the
    // image. A pipe is counted to its end (or to the largest input).
    const std::size_t keep = static_cast<std::size_t>(e2_size);
    if (!in.read_all(bytes, keep, regular ? keep : largest_input, total)) return false;
    // A file that says less than it holds (as some system files do) is as
    // long as what was read.
    if (!regular || total <= keep || size <= keep) size = total;
    if (!regular && total > largest_input) size = beyond_largest_input;
    return true;
}

data_file_findings cli_check_data_file(const std::string& bytes, std::size_t size) {
    if (size == beyond_largest_input) {
        data_file_findings f;
        f.refusals.push_back(
            text_format("not a data file (more than 64 MiB, a data file has %d)", e2_size));
        return f;
    }
    return check_data_file(reinterpret_cast<const unsigned char*>(bytes.data()), size);
}

int cli_read_image(const std::string& path, unsigned char (&image)[e2_size]) {
    std::string bytes;
    std::size_t size = 0;
    if (!cli_read_data_file(path, bytes, size)) return cli_trouble;
    if (size != static_cast<std::size_t>(e2_size)) {
        cli_error(cli_file_name(path), cli_check_data_file(bytes, size).refusals.front());
        return cli_negative;
    }
    std::memcpy(image, bytes.data(), e2_size);
    return cli_ok;
}

int cli_load_personality(const std::string& path, unsigned char (&image)[e2_size], personality& p) {
    const int status = cli_read_image(path, image);
    if (status != cli_ok) return status;
    const std::vector<std::string> refusals = data_file_refusals(image);
    for (const std::string& why : refusals) cli_error(cli_file_name(path), why);
    if (!refusals.empty()) return cli_negative;
    p = personality{};
    image_decode(image, p);
    return cli_ok;
}


