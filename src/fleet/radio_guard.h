// The checks made on a radio's own image, read just before it is written,
// so that no image goes into a radio it was not made for: the radio must
// be one this radio's data file can describe, and with units, a radio
// that already holds another unit's IDs is named before it is given new
// ones.
#pragma once

#include <string>
#include <vector>

// What differs between the image a radio holds and any data file of this
// radio: its reference divider bytes, its fixed header bytes (those the
// layout gives one constant value) and its channel count (at most 50). Each
// difference a phrase ("the radio's reference bytes are 09 01 0B 01, this
// radio's are 08 01 0A 01"), in address order; empty when the image is one
// a data file can be. held holds 2048 bytes.
std::vector<std::string> radio_image_differences(const unsigned char* held);

// The differences as one message for the person at the bench, ending
// ": not a radio this file is for"; empty when there are none.
std::string radio_image_refusal(const unsigned char* held);

// A unit and its LTR IDs as image_ltr_ids words them ("101 (channels 2,
// 5), 33 (channel 3)"), from the units file or the register.
struct unit_ids {
    std::string name;
    std::string ltr_ids;
};

// The unit of units whose IDs the held image's trunked channels carry,
// exactly as that unit's are; empty when no unit's are, or when the unit
// meant for the radio has them. held holds 2048 bytes.
std::string unit_held(const unsigned char* held, const std::vector<unit_ids>& units,
                      const std::string& meant);

// "the radio on PORT holds HELD's IDs; SOURCE gives it MEANT", the source
// being where the units came from ("the units file").
std::string wrong_unit_message(const std::string& port, const std::string& held,
                               const std::string& meant, const std::string& source);
