#include "cli/cli_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "encoding/eeprom_image.h"
#include "files/data_file_check.h"
#include "platform/directory.h"
#include "platform/safe_write.h"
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

// The signals that end a command from outside, held while a file is being
// replaced (by the thread replacing it).
class signals_held {
  public:
    signals_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    sigset_t old_;
};

}  // namespace

void cli_error(const std::string& thing, const std::string& text) {
    put_message("", thing, text);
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

int cli_load_personality(const std::string& path, unsigned char (&image)[e2_size]) {
    const int status = cli_read_image(path, image);
    if (status != cli_ok) return status;
    const std::vector<std::string> refusals = data_file_refusals(image);
    for (const std::string& why : refusals) cli_error(cli_file_name(path), why);
    if (!refusals.empty()) return cli_negative;
    personality_clear();
    image_decode(image);
    return cli_ok;
}

namespace {

bool is_standard(const cli_file& f) {
    return f.path == "-";
}

// How a file shows in the message of a clash: its option and its name.
std::string shown(const cli_file& f) {
    if (f.option.empty()) return "standard output";
    return f.option + " " + f.path;
}

// What a name stands for; "-" is the standard input of an input and the
// standard output of an output.
file_identity identity(const cli_file& f, bool output) {
    if (is_standard(f)) return identity_of_descriptor(output ? STDOUT_FILENO : STDIN_FILENO);
    return identity_of(f.path);
}

bool is_port(const cli_file& f) {
    return f.option == "--port";
}

// Whether two names of one file make a clash. A terminal or /dev/null
// keeps nothing that an output could spoil, so two names of one
// character device never clash, unless one of them is a port: nothing but
// the radio's records may go there.
bool clash(const cli_file& a, const file_identity& ia, const cli_file& b, const file_identity& ib) {
    if (ia.what == file_identity::kind::file && S_ISCHR(ia.mode) &&
        ib.what == file_identity::kind::file && S_ISCHR(ib.mode))
        return (is_port(a) || is_port(b)) && ia.rdev == ib.rdev;
    if (ia.what == file_identity::kind::file && S_ISSOCK(ia.mode)) return false;
    return same_identity(ia, ib);
}

// "(FILE)", or "(FILE ../fleet.rad)" when the other name is written
// otherwise.
std::string other_named(const cli_file& one, const cli_file& other) {
    if (other.option.empty() || is_port(other)) return "";  // a port's role names it
    return " (" + other.option + (other.path == one.path ? "" : " " + other.path) + ")";
}

void tell_clash(const cli_file& output, const cli_file& other) {
    cli_error(shown(output),
              "is also " + other.role + other_named(output, other) + "; nothing was written");
}

// Standard input, or one pipe, cannot give its bytes twice.
bool read_twice(const std::vector<cli_file>& inputs) {
    const file_identity standard_input = identity_of_descriptor(STDIN_FILENO);
    std::vector<file_identity> ids;
    for (const cli_file& f : inputs) ids.push_back(identity(f, false));
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (std::size_t j = i + 1; j < inputs.size(); ++j) {
            const bool both_standard = is_standard(inputs[i]) && is_standard(inputs[j]);
            const bool one_pipe = ids[i].what == file_identity::kind::file &&
                                  S_ISFIFO(ids[i].mode) && same_identity(ids[i], ids[j]);
            if (!both_standard && !one_pipe) continue;
            if (both_standard || same_identity(ids[i], standard_input))
                cli_error("", "standard input ('-') can be read only once");
            else
                cli_error(shown(inputs[j]), "a pipe can be read only once, and it is also " +
                                                inputs[i].role + other_named(inputs[j], inputs[i]));
            return true;
        }
    return false;
}

// A clash between an output and an input, or between two outputs.
bool outputs_clash(const std::vector<cli_file>& inputs, const std::vector<cli_output*>& outputs) {
    std::vector<file_identity> in_ids, out_ids;
    for (const cli_file& f : inputs) in_ids.push_back(identity(f, false));
    for (const cli_output* o : outputs) out_ids.push_back(identity(o->file(), true));
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const cli_file& out = outputs[k]->file();
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (clash(out, out_ids[k], inputs[i], in_ids[i])) {
                tell_clash(out, inputs[i]);
                return true;
            }
        for (std::size_t j = 0; j < k; ++j) {
            const cli_file& before = outputs[j]->file();
            if (is_standard(out) && is_standard(before)) {
                cli_error(shown(out), before.role + " and " + out.role +
                                          " cannot both go to standard output; nothing was "
                                          "written");
                return true;
            }
            if (clash(out, out_ids[k], before, out_ids[j])) {
                tell_clash(out, before);
                return true;
            }
        }
    }
    return false;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Back to blocking writes once open.
bool blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

}  // namespace

cli_output::cli_output(std::string option, std::string path, std::string role, cli_output_way way)
    : file_{std::move(option), std::move(path), std::move(role)}, way_(way) {}

cli_output::~cli_output() {
    if (fd_ >= 0) close(fd_);
}

// Finds how the output is written and that it can be, opening a direct
// output now and keeping it. False with the text of the refusal; the
// thing of its message is the name.
bool cli_output::prepare(std::string& why) {
    const std::string& path = file_.path;
    const std::string& option = file_.option;
    if (is_standard(file_)) {
        target_ = target::standard_output;
        return true;
    }
    int fd = -1;
    if (const int n = descriptor_named_by(path); n >= 0) {
        // What /dev/stdout and its kind stand for is the descriptor itself,
        // with its place and its appending as the shell opened it.
        fd = fcntl(n, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            why = text_format("cannot write: %s", std::strerror(errno == EINVAL ? EBADF : errno));
            return false;
        }
    } else {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                why = "a directory; " + option + " names a file";
                return false;
            }
            if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
                why = std::string(S_ISBLK(st.st_mode) ? "a block device" : "a socket") + "; " +
                      option + " names a file";
                return false;
            }
            // A device or a FIFO takes the bytes as they come: opened now,
            // without waiting for a reader or a carrier.
            do fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                why = errno == ENXIO && S_ISFIFO(st.st_mode)
                          ? "a FIFO that nothing reads; " + option +
                                " names a file, or a FIFO with a reader"
                          : text_format("cannot open: %s", std::strerror(errno));
                return false;
            }
            if (!blocking(fd)) {
                why = text_format("cannot open: %s", std::strerror(errno));
                close(fd);
                return false;
            }
        }
    }
    if (fd >= 0) {
        // A device that takes no bytes (/dev/full) says so to an empty
        // write; a terminal is left alone.
        if (!isatty(fd) && ::write(fd, "", 0) < 0) {
            why = text_format("cannot write: %s", std::strerror(errno));
            close(fd);
            return false;
        }
        if (way_ == cli_output_way::append) {
            close(fd);  // the log opens it itself
        } else {
            fd_ = fd;
        }
        target_ = target::direct;
        return true;
    }
    // A file: the one its links lead to is replaced or appended to, or
    // made in the directory that is to hold it.
    target_ = target::file;
    std::string final_name;
    if (!final_link_target(path, final_name)) {
        why = text_format("cannot create: %s", std::strerror(errno != 0 ? errno : ELOOP));
        return false;
    }
    struct stat st {};
    const bool exists = stat(final_name.c_str(), &st) == 0;
    const std::string dir = directory_of(final_name);
    if (exists && access(final_name.c_str(), W_OK) != 0) {
        why = text_format("cannot write: %s", std::strerror(errno));
        return false;
    }
    // The safe replace makes its temporary file beside the file; a log
    // that is there already is only appended to.
    if ((!exists || way_ == cli_output_way::replace) && access(dir.c_str(), W_OK | X_OK) != 0) {
        why = errno == ENOENT || errno == ENOTDIR
                  ? text_format("cannot create: %s", std::strerror(errno))
                  : text_format("cannot write in %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

int cli_check_files(const std::vector<cli_file>& given, const std::vector<cli_output*>& outputs) {
    std::vector<cli_file> inputs;
    for (const cli_file& f : given)
        if (!f.path.empty()) inputs.push_back(f);
    std::vector<cli_output*> named;
    for (cli_output* o : outputs)
        if (o->named()) named.push_back(o);
    if (read_twice(inputs) || outputs_clash(inputs, named)) return cli_trouble;
    for (cli_output* o : named) {
        std::string why;
        if (!o->prepare(why)) {
            cli_error(o->file().path, why);
            return cli_trouble;
        }
    }
    return cli_ok;
}

namespace {

bool standard_output_write(const std::string& data, std::string& thing, std::string& why) {
    if (std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0)
        return true;
    thing.clear();
    why = text_format("cannot write standard output: %s", std::strerror(errno));
    return false;
}

// The text of a failed replacement.
std::string replace_failure(save_result result, int error) {
    const char* what = result == save_result::cannot_create ? "cannot create" : "cannot write";
    return error != 0 ? text_format("%s: %s", what, std::strerror(error)) : std::string(what);
}

}  // namespace

bool cli_output::write(const std::string& data, std::string& thing, std::string& why) const {
    thing = file_.path;
    switch (target_) {
        case target::standard_output:
            return standard_output_write(data, thing, why);
        case target::direct:
            if (write_all(fd_, data.data(), data.size())) return true;
            why = text_format("cannot write: %s", std::strerror(errno));
            return false;
        case target::file:
            break;
    }
    save_result result;
    int error = 0;
    {
        signals_held held;
        errno = 0;
        result = replace_file(file_.path.c_str(),
                              reinterpret_cast<const unsigned char*>(data.data()), data.size());
        error = errno;
    }
    if (result == save_result::saved) return true;
    why = replace_failure(result, error);
    return false;
}

int cli_output::write(const std::string& data) const {
    std::string thing, why;
    if (write(data, thing, why)) return cli_ok;
    cli_error(thing, why);
    return cli_trouble;
}

int cli_write_outputs(const std::vector<std::pair<const cli_output*, std::string>>& outputs) {
    bool files = false;
    for (const auto& [o, data] : outputs) files = files || o->target_ == cli_output::target::file;
    if (!files) {
        for (const auto& [o, data] : outputs)
            if (o->write(data) != cli_ok) return cli_trouble;
        return cli_ok;
    }
    // Held from the first temporary file to the last rename; the direct
    // outputs of such a command are a few lines of text.
    signals_held held;
    std::vector<file_replacement> replacements(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const cli_output& o = *outputs[i].first;
        if (o.target_ != cli_output::target::file) continue;
        const std::string& data = outputs[i].second;
        errno = 0;
        const save_result r = replacements[i].prepare(
            o.file_.path.c_str(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
        if (r != save_result::saved) {
            cli_error(o.file_.path, replace_failure(r, errno));
            return cli_trouble;
        }
    }
    for (const auto& [o, data] : outputs)
        if (o->target_ != cli_output::target::file && o->write(data) != cli_ok) return cli_trouble;
    int status = cli_ok;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const cli_output& o = *outputs[i].first;
        if (o.target_ != cli_output::target::file) continue;
        errno = 0;
        if (replacements[i].commit() != save_result::saved) {
            cli_error(o.file_.path, replace_failure(save_result::write_failed, errno));
            status = cli_trouble;
        }
    }
    return status;
}

int cli_write_output(const std::string& path, const std::string& data) {
    cli_output out("-o", path, "the output");
    if (cli_check_files({}, {&out}) != cli_ok) return cli_trouble;
    return out.write(data);
}
