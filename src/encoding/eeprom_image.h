// The EEPROM image: the radio's 2048-byte memory, the data file's content
// and the payload of the radio link. The writer builds it from the
// personality; the reader decodes it back.
#pragma once

// Builds the image from the personality and writes the dump "eeprom.dum" to
// the current directory. Frequencies and CTCSS tones of the personality are
// rewritten to the values the radio produces. 0 built; 1 the repeater table
// does not fit (the message was shown and a key taken; the image is
// incomplete and no dump was written).
int image_gen(unsigned char* image);

// The build alone, for callers without a screen: no dump, no message.
// 0 built; 1 the repeater table does not fit (image_size_message says so).
int image_build(unsigned char* image);
extern const char* const image_size_message;

// Decodes the image into the personality. 0 decoded; non-zero refused (the
// message was shown, the beep given and a key taken; nothing was changed).
int image_read(unsigned char* image);

// Why the image cannot be decoded (the text the load shows), or null when
// it can.
const char* image_refusal(const unsigned char* image);

// Decodes an image image_refusal accepts into the personality, with no
// screen: what image_read does after its check.
void image_decode(unsigned char* image);

struct personality_copy;
// The personality an image holds, as a fresh load gives it (from the
// defaults), into copy; the personality being edited is put back as it
// was. The image must be one image_refusal accepts. Uses the process-wide
// tables meanwhile: callers on several threads take turns.
void image_decode_into(const unsigned char* image, personality_copy& copy);
