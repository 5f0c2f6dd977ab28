#include "platform/scripted_backend.h"

#include "platform/key_map.h"

int scripted_backend::backend_code(int k) {
    // read_char reports an extended key as scan code + 128; the keyboard
    // sends it as 0 followed by the scan code.
    return is_extended_code(k) ? (extended_key | (k - 128)) : k;
}

void scripted_backend::push_keys(std::initializer_list<int> keys) {
    for (int k : keys) keys_.push_back({backend_code(k), {}});
}

void scripted_backend::push_text(const std::string& text) {
    for (unsigned char c : text) keys_.push_back({c, {}});
}

void scripted_backend::push_keys_when(std::function<bool()> ready,
                                      std::initializer_list<int> keys) {
    for (int k : keys) keys_.push_back({backend_code(k), ready});
}

bool scripted_backend::front_ready() const {
    return !keys_.empty() && (!keys_.front().ready || keys_.front().ready());
}

bool scripted_backend::key_waiting() {
    return front_ready();
}

int scripted_backend::wait_key() {
    // Nothing else runs while the program waits for a key, so a key held back
    // for a later moment would never come: the script has run out.
    if (!front_ready()) throw script_exhausted();
    int k = keys_.front().code;
    keys_.pop_front();
    return k;
}
