#include "fleet/radio_log.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

struct result_name {
    radio_result result;
    const char* name;
};

constexpr result_name result_names[] = {
    {radio_result::verified, "verified"},
    {radio_result::written, "written"},
    {radio_result::read_done, "read"},
    {radio_result::verify_mismatch, "verify mismatch"},
    {radio_result::written_not_verified, "written, not verified"},
    {radio_result::no_answer, "no answer"},
    {radio_result::read_error, "read error"},
    {radio_result::line_lost, "line lost"},
    {radio_result::unplugged, "unplugged"},
    {radio_result::cancelled, "cancelled"},
    {radio_result::not_available, "port not available"},
    {radio_result::refused, "image refused"},
    {radio_result::not_saved, "not saved"},
    {radio_result::already_held, "already held"},
};

// Seconds to the millisecond, so the line stays short and exact.
double seconds(double s) {
    return std::round(s * 1000.0) / 1000.0;
}

}  // namespace

const char* radio_result_name(radio_result r) {
    for (const result_name& n : result_names)
        if (n.result == r) return n.name;
    return "unknown";
}

std::string radio_log_line(const radio_log_entry& e) {
    nlohmann::ordered_json j;
    j["time"] = e.time;
    j["command"] = e.command;
    j["port"] = e.port;
    j["device"] = e.device;
    j["unit"] = e.unit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(e.unit);
    j["round"] = e.round;
    j["file"] = e.file;
    if (!e.backup.empty()) j["backup"] = e.backup;
    j["sha256"] = e.sha256;
    j["bytes_sent"] = e.bytes_sent;
    j["duration_s"] = seconds(e.duration_s);
    if (e.backup_s >= 0) j["backup_s"] = seconds(e.backup_s);
    if (e.write_s >= 0) j["write_s"] = seconds(e.write_s);
    if (e.verify_s >= 0) j["verify_s"] = seconds(e.verify_s);
    j["result"] = radio_result_name(e.result);
    if (!e.phase.empty()) j["phase"] = e.phase;
    if (e.mismatch_address >= 0) {
        char address[16];
        std::snprintf(address, sizeof address, "0x%04X", static_cast<unsigned>(e.mismatch_address));
        j["address"] = address;
    }
    if (!e.detail.empty()) j["detail"] = e.detail;
    // Port names and unit names come from the user and need not be UTF-8;
    // a byte that is not becomes U+FFFD rather than an exception.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string log_time_now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    long offset = local.tm_gmtoff / 60;
    const char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char text[96];
    std::snprintf(text, sizeof text, "%s.%03ld%c%02ld:%02ld", stamp,
                  static_cast<long>(tv.tv_usec / 1000), sign, offset / 60, offset % 60);
    return text;
}

std::string sha256_hex(const unsigned char* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

radio_log::~radio_log() {
    if (fd_ >= 0) close(fd_);
}

int radio_log::open(const std::string& path) {
    // Not blocking in the open: a pipe with no reader is refused at once
    // rather than waited on.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                 0666);
    if (fd_ < 0) return errno;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    path_ = path;
    return 0;
}

int radio_log::append(const radio_log_entry& e) {
    const std::string line = radio_log_line(e);
    std::lock_guard<std::mutex> l(m_);
    if (fd_ < 0) return EBADF;
    // Another program appending to this log waits for the line, so that
    // taking back a torn line below never cuts one of its.
    int locked;
    do locked = flock(fd_, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat st {};
    const bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    const off_t before = st.st_size;
    int err = write_line(line);
    if (err != 0 && regular) {
        // A full disk or a size limit took part of the line: the file goes
        // back to its old length, so every line in it stays whole and the
        // next one starts on its own.
        while (ftruncate(fd_, before) != 0 && errno == EINTR) {
        }
    } else if (err == 0 && fsync(fd_) != 0 && errno != EINVAL) {
        err = errno;
    }
    if (locked == 0) flock(fd_, LOCK_UN);
    return err;
}

int radio_log::write_line(const std::string& line) {
    // One write for the whole line, so that lines of two programs appending
    // to one log never mix.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
