/*
 * Gives the list of left-out records only the columns that the prefix and suffix leave free on one
 * row, then waits for a key so the line can be read.
 */
#include "files/left_out_notice.h"

#include <string>

#include "encoding/left_out.h"
#include "platform/console.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

void warn_left_out(const personality& p, const char* what) {
    const left_out_records left = image_left_out(p);
    if (left.channels == 0 && left.systems == 0) return;
    const std::string prefix = what;
    const std::string suffix = "; type a key";
    const std::string text =
        prefix + left_out_text(left, screen_cols - prefix.size() - suffix.size()) + suffix;
    help(text.c_str());
    error_beep();
    read_char();
}
