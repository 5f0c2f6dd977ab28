// Expected outputs kept as files under the tests' data directory: a test
// compares what the program makes with the file, and QOR_GOLDEN_UPDATE=1 in
// the environment makes it rewrite the file instead, so a wanted change is
// one reviewed diff.
#pragma once

#include <gtest/gtest.h>

#include <string>

// True when QOR_GOLDEN_UPDATE=1: the golden tests write their files.
bool golden_update_requested();

// A path under the tests' data directory (the tests/ folder of the source).
std::string test_data_path(const std::string& relative);

// A whole file as bytes; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes);
// Writes the bytes as the whole file; false when that failed.
bool write_whole_file(const std::string& path, const std::string& bytes);

// Compares text with the golden file at relative (under the data
// directory), line by line, naming the first lines that differ; in update
// mode writes the text there instead.
::testing::AssertionResult matches_golden_text(const std::string& relative,
                                               const std::string& actual);

// The note every failure ends with.
std::string golden_update_hint(const std::string& relative);
