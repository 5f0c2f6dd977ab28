// Which bytes of an image belong to it by its own description: the
// header, the channel records of its channel count and the repeater words
// of the systems its trunked channels name. The rest is erased memory the
// radio keeps but nothing reads.
#pragma once

struct image_extent {
    int held;     // bytes the image holds
    int arrived;  // of them, those marked as arrived (all of them without marks)
    int end;      // the address after the last byte it holds
    // False when a byte that tells how far the image reaches (the channel
    // count, a channel's trunked mark or system, the table start) did not
    // arrive: held is then only what is known so far, and the image may
    // hold more.
    bool exact;
};

// With arrived (2048 marks, may be null) only bytes that arrived describe
// anything: a channel count that never came adds no channel records, a
// channel record that did not come names no system.
image_extent image_extent_of(const unsigned char* image, const bool* arrived);
