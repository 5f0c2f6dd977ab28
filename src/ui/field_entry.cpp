#include "ui/field_entry.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/console.h"
#include "platform/fatal.h"
#include "ui/keys.h"

namespace {

// One entry in progress: where the field starts and the caller's console
// state, read before anything is changed.
class field_entry {
  public:
    field_entry(int field_width, int text_color, int bk_color) : width_(field_width) {
        console::get_text_info(&ti_save_);
        x_ = console::where_x();
        y_ = console::where_y();
        console::set_text_color(text_color);
        console::set_background(bk_color);
        blank();
    }

    // Reads the keys of the entry into text_. A key that `takes` does not
    // accept, ESC, CR before anything was typed, or one key more than the
    // field holds ends the entry abandoned (false). `fold` turns a taken key
    // into the character kept and echoed.
    template <typename Takes, typename Fold>
    bool read(Takes takes, Fold fold) {
        const int room = std::min(width_, field_text_max);
        for (int count = 1;; ++count) {
            int key = read_char();
            if (key != key_cr && count > room) return false;
            if (key == key_esc) return false;
            if (key == key_cr) {
                if (count == 1) return false;
                return true;
            }
            if (!takes(key)) return false;
            char c = fold(key);
            console::put_glyph(static_cast<unsigned char>(c));  // a Tab is one cell too
            text_[len_++] = c;
        }
    }

    const char* text_begin() const { return text_; }
    const char* text_end() const { return text_ + len_; }

    // Back to the caller's attribute with the field blanked and the cursor on
    // its first cell, ready for the value to be written.
    void show_start() {
        console::set_attribute(ti_save_.attribute);
        blank();
    }
    void cursor_home() { console::goto_xy(x_, y_); }

  private:
    void blank() {
        console::goto_xy(x_, y_);
        for (int i = 0; i < width_; ++i) console::put_char(0);
        console::goto_xy(x_, y_);
    }

    int width_;
    text_info ti_save_;
    int x_ = 1, y_ = 1;
    char text_[field_text_max] = {};
    int len_ = 0;
};

bool is_digit(int key) {
    return key >= '0' && key <= '9';
}
bool is_number_key(int key) {
    return is_digit(key) || key == '.';
}
char as_typed(int key) {
    return static_cast<char>(key);
}

int show_int(field_entry& f, int value, int result) {
    f.show_start();
    console::print("%d", value);
    f.cursor_home();
    return result;
}

int show_float(field_entry& f, const char* fmt_str, float value, int result) {
    f.show_start();
    console::print(fmt_str, static_cast<double>(value));
    f.cursor_home();
    return result;
}

// Reads the typed digits and points as a number, always with a point as the
// decimal mark whatever the user's locale. False when the text is no number:
// no digit at all, or more than one point.
bool typed_float(const char* first, const char* last, float* value) {
    int digits = static_cast<int>(std::count_if(first, last, is_digit));
    int points = static_cast<int>(std::count(first, last, '.'));
    if (digits == 0 || points > 1) return false;
    auto [end, ec] = std::from_chars(first, last, *value, std::chars_format::fixed);
    // Digits with at most one point always convert; anything else is a fault
    // of this routine, not of the typing.
    if (ec != std::errc() || end != last) fatal_exit("Internal error in sscanf");
    return true;
}

// Reads a float entry up to its text; false when abandoned or no number.
bool read_float(field_entry& f, float* value) {
    return f.read(is_number_key, as_typed) && typed_float(f.text_begin(), f.text_end(), value);
}

}  // namespace

int update_int_field(int field_width, int current_value, int text_color, int bk_color, int lim_low,
                     int lim_hi) {
    field_entry f(field_width, text_color, bk_color);
    if (!f.read(is_digit, as_typed)) return show_int(f, current_value, -1);
    // Compared as typed in a wide integer: a number too large even for that
    // is above every limit.
    long long typed = 0;
    auto [end, ec] = std::from_chars(f.text_begin(), f.text_end(), typed);
    (void)end;
    if (ec != std::errc() || typed < lim_low || typed > lim_hi)
        return show_int(f, current_value, -1);
    int value = static_cast<int>(typed);
    return show_int(f, value, value);
}

int update_char_field(const char* current_value, char* new_value, int text_color, int bk_color) {
    field_entry f(1, text_color, bk_color);
    auto takes = [](int key) { return key < 128; };
    auto upper = [](int key) {
        return static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    };
    if (!f.read(takes, upper)) {
        f.show_start();
        console::write_text(current_value);
        f.cursor_home();
        return -1;
    }
    new_value[0] = *f.text_begin();
    new_value[1] = '\0';
    f.show_start();
    console::put_glyph(static_cast<unsigned char>(new_value[0]));
    f.cursor_home();
    return static_cast<unsigned char>(new_value[0]);
}

int update_float_field(float* result, float current_value, int text_color, int bk_color,
                       int field_width, const char* fmt_str, float lim_low, float lim_hi) {
    field_entry f(field_width, text_color, bk_color);
    float typed = 0.0f;
    if (!read_float(f, &typed) || typed < lim_low || typed > lim_hi)
        return show_float(f, fmt_str, current_value, -1);
    *result = typed;
    return show_float(f, fmt_str, typed, 0);
}

int new_update_float_field(float* current_value, int text_color, int bk_color, int field_width,
                           const char* fmt_str, check_function check_fcn) {
    field_entry f(field_width, text_color, bk_color);
    float typed = 0.0f;
    if (!read_float(f, &typed)) return show_float(f, fmt_str, *current_value, -1);
    int verdict = check_fcn(&typed);
    if (verdict == 0 || verdict == 1) *current_value = typed;
    return show_float(f, fmt_str, *current_value, verdict);
}
