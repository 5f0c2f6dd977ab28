// The four field-entry routines every form types its values through. Each
// edits in place at the cursor, where the caller has put the field's first
// cell and shown its current value. Only the keys that can form the value
// are taken, nothing typed can be rubbed out, and any other key abandons the
// entry with the old value shown again. On return the field shows the
// resulting value in the caller's attribute, the cursor is back on the
// field's first cell, and the window is as the caller left it. The routines
// never beep and know nothing of the personality: the caller stores the
// result.
#pragma once

// The longest text any field takes; keys beyond it abandon the entry.
constexpr int field_text_max = 19;

// A value check: given the typed value, returns 0 when the radio takes it as
// it is, 1 when it has been moved in place to the nearest value the radio
// can produce, and anything else (2) when it is refused.
using check_function = int (*)(float*);

// Digits up to field_width, then CR. Returns the value typed when it lies
// within lim_low..lim_hi, else -1 (the field unchanged). The limits are
// compared against the number as typed, so no entry wraps into range.
int update_int_field(int field_width, int current_value, int text_color, int bk_color, int lim_low,
                     int lim_hi);

// One character below 128 (other than CR and ESC), then CR. The character is
// made upper case, stored in new_value as a one-character text and its code
// returned; -1 when the field is unchanged. current_value and new_value may
// be the same buffer; new_value must hold two characters.
int update_char_field(const char* current_value, char* new_value, int text_color, int bk_color);

// Digits and a point, up to field_width, then CR. A number within
// lim_low..lim_hi is written into result, shown with fmt_str and 0 is
// returned; otherwise -1 and result is not written. A text that is not a
// number (only points, or two points) is abandoned like an out-of-range one.
int update_float_field(float* result, float current_value, int text_color, int bk_color,
                       int field_width, const char* fmt_str, float lim_low, float lim_hi);

// As update_float_field, but the typed value is judged by check_fcn instead
// of limits. Returns -1 when the entry was abandoned, otherwise the check's
// result; on 0 or 1 the (possibly moved) value is stored in *current_value.
int new_update_float_field(float* current_value, int text_color, int bk_color, int field_width,
                           const char* fmt_str, check_function check_fcn);
