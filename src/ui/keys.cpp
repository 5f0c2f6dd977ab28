#include "ui/keys.h"

#include "platform/console.h"

int read_char() {
    int key = console::get_key();
    if (key != 0) return key;
    // An extended key arrives as 0 and then its scan code.
    return console::get_key() | 128;
}
