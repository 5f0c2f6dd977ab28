// How long the frequency and tone word encoders and decoders take for one
// full image's worth of words (50 channels x 4 words, 13 systems x 48 words)
// and for the 64,002-point grid sweep of the tests.
#include <benchmark/benchmark.h>

#include <array>

#include "encoding/synth_frequency.h"
#include "encoding/tone_encoding.h"

namespace {

constexpr int channels = 50;
constexpr int systems = 13;
constexpr int system_words = 48;

struct ChannelInput {
    float tx, rx, enc, dec;
};

// Typed values, most of them off the grid, so the rewrite paths run too.
struct Inputs {
    std::array<ChannelInput, channels> chan{};
    std::array<std::array<float, system_words>, systems> sys{};
    Inputs() {
        for (int c = 0; c < channels; ++c) {
            chan[c].tx = 450.0f + 0.0123f * c;
            chan[c].rx = 455.0f + 0.0101f * c;
            chan[c].enc = 67.0f + 3.3f * c;    // CTCSS
            const int code = ok_dpl_codes[c];  // DPL, as typed: octal digits read as decimal
            chan[c].dec =
                static_cast<float>((code >> 6) * 100 + ((code >> 3) & 7) * 10 + (code & 7));
        }
        for (int s = 0; s < systems; ++s)
            for (int k = 0; k < system_words; ++k) sys[s][k] = 360.0f + 14.1f * s + 0.0375f * k;
    }
};

const Inputs inputs;

struct Words {
    std::array<std::array<unsigned char, 3>, channels * 4 + systems * system_words> w{};
};

void encode_image(Inputs& v, Words& out) {
    int i = 0;
    for (ChannelInput& c : v.chan) {
        tx_freq_quan(&c.tx, out.w[i++].data());
        rx_freq_quan(&c.rx, out.w[i++].data());
        pl_quan(&c.enc, out.w[i++].data());
        dpl_quan(&c.dec, out.w[i++].data());
    }
    for (auto& s : v.sys)
        for (int k = 0; k < system_words; ++k)
            (k % 2 ? rx_freq_quan : tx_freq_quan)(&s[k], out.w[i++].data());
}

void BM_EncodeImageWords(benchmark::State& state) {
    Words words;
    for (auto _ : state) {
        Inputs v = inputs;  // the encoders rewrite their values in place
        encode_image(v, words);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.w.size()));
}
BENCHMARK(BM_EncodeImageWords);

void BM_DecodeImageWords(benchmark::State& state) {
    Inputs v = inputs;
    Words words;
    encode_image(v, words);
    for (auto _ : state) {
        int i = 0;
        for (ChannelInput& c : v.chan) {
            tx_freq_compute(&c.tx, words.w[i++].data());
            rx_freq_compute(&c.rx, words.w[i++].data());
            pl_tone_compute(&c.enc, words.w[i++].data());
            dpl_tone_compute(&c.dec, words.w[i++].data());
        }
        for (auto& s : v.sys)
            for (int k = 0; k < system_words; ++k)
                (k % 2 ? rx_freq_compute : tx_freq_compute)(&s[k], words.w[i++].data());
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.w.size()));
}
BENCHMARK(BM_DecodeImageWords);

// Every 12.5 kHz and 10 kHz point, transmit and receive: quantize, decode,
// quantize the decoded value again.
void BM_GridSweep(benchmark::State& state) {
    int64_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const bool rx : {false, true}) {
            for (const long step : {12500L, 10000L}) {
                for (long hz = 350000000; hz <= 550000000; hz += step) {
                    if (step == 10000 && hz % 12500 == 0) continue;
                    float v = static_cast<float>(hz / 1e6);
                    unsigned char w[3];
                    (rx ? rx_freq_quan : tx_freq_quan)(&v, w);
                    (rx ? rx_freq_compute : tx_freq_compute)(&v, w);
                    (rx ? rx_freq_quan : tx_freq_quan)(&v, w);
                    benchmark::DoNotOptimize(w);
                    ++points;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_GridSweep)->Unit(benchmark::kMillisecond);

}  // namespace
