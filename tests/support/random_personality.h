// Seeded random personalities that stay inside what the image can carry:
// flags 0 or 1, numbers within their image fields, tones of the three
// types, and a repeater table that fits and that the channels name in
// full, so that an image built from one decodes back to the same image.
#pragma once

#include <random>

struct personality;

// Replaces the whole of p with a random personality drawn from rng.
void random_personality(std::mt19937& rng, personality& p);
