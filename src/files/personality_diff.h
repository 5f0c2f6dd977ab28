// Two personalities compared in the technician's terms: each difference
// named as the report names it ("channel 3 Transmit Frequency", "system 2
// 5R", "Time out timer", "channel 7") with both values in the report's
// formats. (Interface shared by `qor diff` and the radio's verify.)
//
// Values are the report's: frequencies "%8.4f" MHz without the padding,
// the time-out in seconds, the timers in ms, "enabled"/"disabled"; where
// the report has no column (the tone methods, the trunked external option)
// the form's field is named and CTCSS tones read "100.0", DPL codes "D023",
// the methods "none", "CTCSS", "DPL". Where the report's format would show
// two different values alike (a dwell time of 5.109 against 5.240 s), both
// are given with every digit they hold. Fields the image does not carry
// (the external options, the LTR data inversion) are compared too: the
// personality holds them.
#pragma once

#include <string>
#include <vector>

#include "encoding/field_id.h"
#include "encoding/personality.h"

struct personality_difference {
    std::string subject;              // "channel 3 Transmit Frequency"
    std::string before;               // the value in the first personality: "450.0125"
    std::string after;                // the value in the second: "450.0250"
    std::string place;                // "channel 3", "system 2"; empty for a radio-wide setting
    field_id field = field_id::none;  // none for a channel's kind, a system's use or a repeater
};

// Every difference between a and b, in the report's order (radio-wide
// settings, channels 1..50, systems 1..99). A channel whose kind differs is
// one line ("channel 7", "conventional", "not programmed").
std::vector<personality_difference> personality_differences(const personality& a,
                                                            const personality& b);

// What the byte at address (0..2047) of an image means, in the same terms:
// "Time out timer", "channel 3 Transmit Frequency", "system 2 5R", or
// "unused" beyond what the image's header describes.
std::string image_address_meaning(const unsigned char* image, int address);

// The fields the byte at address holds, as the layout gives them: the
// place ("channel 3"; empty in the header) and the fields by id, in the
// layout's order ("channel 3", {scan list, busy lock-out, encoding,
// decoding} for the record's first byte). No fields for a byte of the
// repeater table, an unused one or an address outside the image.
struct image_byte_fields {
    std::string place;
    std::vector<field_id> fields;
};
image_byte_fields image_address_fields(const unsigned char* image, int address);
