#include "cli/cli_outputs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_io.h"
#include "platform/directory.h"
#include "platform/safe_write.h"
#include "platform/text_format.h"

namespace {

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

namespace {

// The descriptor /dev/stdout, /dev/fd/N and their kind stand for, taken
// as it is, with its place and its appending as the shell opened it.
bool open_descriptor(int n, int& fd, std::string& why) {
    fd = fcntl(n, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0) return true;
    why = text_format("cannot write: %s", std::strerror(errno == EINVAL ? EBADF : errno));
    return false;
}

// A name that is there and no regular file: a device or a FIFO opened now,
// without waiting for a reader or a carrier; anything else refused. fd
// stays -1 for a regular file or a name not yet a file.
bool open_special(const std::string& path, const std::string& option, int& fd, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) {
        why = "a directory; " + option + " names a file";
        return false;
    }
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        why = std::string(S_ISBLK(st.st_mode) ? "a block device" : "a socket") + "; " + option +
              " names a file";
        return false;
    }
    do fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why =
            errno == ENXIO && S_ISFIFO(st.st_mode)
                ? "a FIFO that nothing reads; " + option + " names a file, or a FIFO with a reader"
                : text_format("cannot open: %s", std::strerror(errno));
        return false;
    }
    if (blocking(fd)) return true;
    why = text_format("cannot open: %s", std::strerror(errno));
    close(fd);
    fd = -1;
    return false;
}

// A device that takes no bytes (/dev/full), or a descriptor open for
// reading only, says so to an empty write; a terminal is left alone.
bool takes_bytes(int fd, std::string& why) {
    if (isatty(fd) || ::write(fd, "", 0) >= 0) return true;
    why = text_format("cannot write: %s", std::strerror(errno));
    return false;
}

// A file: the one its links lead to can be written, and the directory
// that is to hold it takes the safe replace's temporary file (or, for a
// log not there yet, the log itself).
bool file_can_be_written(const std::string& path, cli_output_way way, std::string& why) {
    std::string final_name;
    if (!final_link_target(path, final_name)) {
        why = text_format("cannot create: %s", std::strerror(errno));
        return false;
    }
    const bool exists = access(final_name.c_str(), F_OK) == 0;
    if (exists && access(final_name.c_str(), W_OK) != 0) {
        why = text_format("cannot write: %s", std::strerror(errno));
        return false;
    }
    const std::string dir = directory_of(final_name);
    if ((!exists || way == cli_output_way::replace) && access(dir.c_str(), W_OK | X_OK) != 0) {
        why = errno == ENOENT || errno == ENOTDIR
                  ? text_format("cannot create: %s", std::strerror(errno))
                  : text_format("cannot write in %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

// Finds how the output is written and that it can be, opening a direct
// output now and keeping it (the log only looked at: it opens itself).
// False with the text of the refusal; the thing of its message is the
// name.
bool cli_output::prepare(std::string& why) {
    const std::string& path = file_.path;
    if (is_standard(file_)) {
        target_ = target::standard_output;
        return true;
    }
    int fd = -1;
    const int n = descriptor_named_by(path);
    if (n >= 0 ? !open_descriptor(n, fd, why) : !open_special(path, file_.option, fd, why))
        return false;
    if (fd < 0) {
        target_ = target::file;
        return file_can_be_written(path, way_, why);
    }
    if (!takes_bytes(fd, why)) {
        close(fd);
        return false;
    }
    target_ = target::direct;
    if (way_ == cli_output_way::append)
        close(fd);
    else
        fd_ = fd;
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
