#include "platform/scripted_backend.h"

void scripted_backend::push_keys(std::initializer_list<int> keys) {
    for (int k : keys) {
        // read_char reports an extended key as scan code + 128; the keyboard
        // sends it as 0 followed by the scan code.
        if (k >= 128 && k <= 255 && k != 0xFF) {
            bool extended = (k >= 187 && k <= 196) || (k >= 199 && k <= 211);
            keys_.push_back(extended ? (extended_key | (k & 0x7F)) : k);
        } else {
            keys_.push_back(k);
        }
    }
}

void scripted_backend::push_text(const std::string& text) {
    for (unsigned char c : text) keys_.push_back(c);
}

int scripted_backend::wait_key() {
    if (keys_.empty()) throw script_exhausted();
    int k = keys_.front();
    keys_.pop_front();
    return k;
}
