// The nearest of the words a mistyped one could have meant: a command for
// "qor porgram", an option for "qor verify --fiel".
#pragma once

#include <string>
#include <vector>

// The edit distance of two words: letters put in, taken out, changed, or
// two neighbours swapped ("porgram" is one from "program").
int word_distance(const std::string& a, const std::string& b);

// The candidates the word may have meant, in their order: those nearest to
// it when no more than 2 edits away (and fewer than half its letters, so
// "-x" is no near miss of "-o"), else the one candidate it begins (a
// unique prefix: "--back" for "--backup"). Empty when none is near. An
// option written with its value ("--fiel=x") is compared by its name; a
// long option only with the long ones.
std::vector<std::string> nearest_words(const std::string& word,
                                       const std::vector<std::string>& candidates);

// "; did you mean 'program'?" (or "'--log' or '--long'") for the nearest
// words, empty when there are none.
std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates);
