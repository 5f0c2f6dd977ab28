// What `qor check` and `qor diff` print on standard output: lines made for
// reading and for grep alike.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "encoding/personality.h"
#include "files/data_file_check.h"

// One line per file, the verdict first:
//   radio.rad: ok, 12 channels (8 conventional, 4 trunked), 3 systems, 512 of 2048 bytes
//   fleet.rad: warning, 8 channels (0 conventional, 8 trunked), 13 systems, 2048 of 2048 bytes
//   short.rad: bad
// "warning": the file loads but cannot be saved back as it stands; "bad":
// the radio cannot take it. The reasons go to standard error.
std::string check_line(const std::string& name, const data_file_findings& findings);

// The differences of two data files: a line per difference of their
// personalities ("channel 3 Transmit Frequency: 450.0125 -> 450.0250"),
// with bytes a line per differing byte ("0x0045: 12 -> 34 (channel 3
// Transmit Frequency)"), then the summary ("12 bytes differ, first at
// 0x0045"). Empty when the images are the same.
std::string diff_text(const unsigned char* image_a, const personality& a,
                      const unsigned char* image_b, const personality& b, bool bytes);

// The same, for --json: a file's verdict as an object,
//   {"file": "radio.rad", "verdict": "ok", "reasons": [], "channels": 12,
//    "conventional": 8, "trunked": 4, "systems": 3, "bytes_used": 512, "bytes": 2048}
// with the reasons the radio cannot take it ("bad"), or why it cannot be
// saved back ("warning"); a bad file has no counts.
nlohmann::ordered_json check_json(const std::string& name, const data_file_findings& findings);
// A file that could not be read: "verdict": "unreadable", and why.
nlohmann::ordered_json unreadable_json(const std::string& name, const std::string& why);

// The differences as one object: the two names, whether they are the same,
// each difference with its field, both values and the address of its first
// differing byte (null when the image does not hold the field), the count
// of differing bytes and the first of them; with bytes, every differing
// byte with both values and its meaning.
nlohmann::ordered_json diff_json(const std::string& name_a, const unsigned char* image_a,
                                 const personality& a, const std::string& name_b,
                                 const unsigned char* image_b, const personality& b, bool bytes);

// A JSON document as standard output takes it: indented, one newline at
// the end; a byte of a name that is not UTF-8 becomes U+FFFD.
std::string json_document(const nlohmann::ordered_json& j);
