// Still being moved: the live personality's load and build with their
// help-line messages, key waits and the dump, until the dialogs that need
// them have their own. The only part of the encoding layer that uses the
// screen.
#include "encoding/eeprom_dump.h"
#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr const char* reference_message = "Reference frequency in software does not match input!!!";
constexpr const char* too_many_channels_message =
    "This image holds more than 50 channels; nothing was changed";
constexpr const char* system_number_message =
    "This image names a trunked system above 99; nothing was changed";
constexpr const char* repeaters_past_end_message =
    "This image's repeaters run past its end; nothing was changed";

}  // namespace

// Only the first problem in the list picks the message, however many there are; null means the
// image may be decoded.
const char* image_refusal(const unsigned char* image) {
    const std::vector<image_problem> problems = image_problems(image);
    if (problems.empty()) return nullptr;
    switch (problems.front().fault) {
        case image_fault::reference_mismatch:
            return reference_message;
        case image_fault::too_many_channels:
            return too_many_channels_message;
        case image_fault::system_number:
            return system_number_message;
        case image_fault::repeaters_past_end:
            return repeaters_past_end_message;
    }
    // Reached only by a fault without a case above; returning a message rather than null keeps
    // such an image refused.
    return reference_message;
}

int image_read(unsigned char* image) {
    // The check comes before the decode because the messages promise that nothing was changed: a
    // refused image returns 1 with the live personality untouched, after a key press.
    if (const char* why = image_refusal(image)) {
        help(why);
        error_beep();
        read_char();
        return 1;
    }
    image_decode(image);
    return 0;
}

void image_decode_into(const unsigned char* image, personality& copy) {
    // Resetting first means nothing copy held earlier can survive the decode. No refusal check is
    // made here, so callers needing one call image_refusal beforehand.
    copy = personality{};
    image_decode(image, copy);
}

void image_decode(unsigned char* image) {
    image_decode(image, live_personality());
}

const char* const image_size_message = "EEPROM size exceeded. Reduce number of channels or systems";

// Folds the build result to 0 for built and 1 for anything else, which image_gen relies on.
int image_build(unsigned char* image) {
    return image_build(live_personality(), image) == image_build_result::built ? 0 : 1;
}

int image_gen(unsigned char* image) {
    // The dump is written only from a completed build; a failed one waits for a key and returns 1.
    if (image_build(image) != 0) {
        help(image_size_message);
        read_char();
        return 1;
    }
    write_eeprom_dump(image);
    return 0;
}
