#include "cli/cli_io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "cli/cli.h"
#include "encoding/eeprom_image.h"
#include "platform/safe_write.h"

int cli_verbosity = 1;

namespace {

void put_message(const std::string& prefix, const std::string& thing, const std::string& text) {
    std::string line = "qor: " + prefix;
    if (!thing.empty()) line += thing + ": ";
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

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

std::string cli_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

bool cli_read_file(const std::string& path, std::string& bytes) {
    if (path == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        if (std::cin.bad()) {
            cli_error("-", "cannot read standard input");
            return false;
        }
        bytes = all.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        cli_error(path, std::strerror(errno));
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        cli_error(path, "read error");
        return false;
    }
    return true;
}

int cli_read_image(const std::string& path, unsigned char (&image)[e2_size]) {
    std::string bytes;
    if (!cli_read_file(path, bytes)) return cli_trouble;
    if (bytes.size() != static_cast<std::size_t>(e2_size)) {
        cli_error(path, cli_format("not a data file (%zu bytes, a data file has %d)", bytes.size(),
                                   e2_size));
        return cli_negative;
    }
    std::memcpy(image, bytes.data(), e2_size);
    return cli_ok;
}

int cli_load_personality(const std::string& path, unsigned char (&image)[e2_size]) {
    const int status = cli_read_image(path, image);
    if (status != cli_ok) return status;
    if (const char* why = image_refusal(image)) {
        cli_error(path, why);
        return cli_negative;
    }
    personality_clear();
    image_decode(image);
    return cli_ok;
}

int cli_write_output(const std::string& path, const std::string& data) {
    if (path.empty() || path == "-") {
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
            std::fflush(stdout) != 0) {
            cli_error("", cli_format("cannot write standard output: %s", std::strerror(errno)));
            return cli_trouble;
        }
        return cli_ok;
    }
    errno = 0;
    switch (replace_file(path.c_str(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size())) {
        case save_result::saved:
            return cli_ok;
        case save_result::cannot_create:
            cli_error(path, errno != 0 ? cli_format("cannot create: %s", std::strerror(errno))
                                       : std::string("cannot create"));
            return cli_trouble;
        case save_result::write_failed:
            cli_error(path, errno != 0 ? cli_format("cannot write: %s", std::strerror(errno))
                                       : std::string("cannot write"));
            return cli_trouble;
    }
    return cli_trouble;
}
