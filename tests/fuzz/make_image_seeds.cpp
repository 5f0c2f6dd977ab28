// Writes a small corpus of valid images for the reader's fuzzer: the
// default image and images built from seeded random personalities.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "encoding/eeprom_image.h"
#include "encoding/personality.h"
#include "support/random_personality.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s corpus-directory count\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    std::mt19937 rng(1996);
    for (int i = 0; i < count; ++i) {
        personality p;
        if (i != 0) random_personality(rng, p);
        unsigned char image[e2_size];
        if (image_build(p, image) != image_build_result::built) continue;
        const std::string name = dir + "/seed_" + std::to_string(i) + ".rad";
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (f == nullptr || std::fwrite(image, 1, e2_size, f) != e2_size || std::fclose(f) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    return 0;
}
