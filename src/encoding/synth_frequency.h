// Synthesizer words. The radio keeps every transmit and receive
// frequency as a 3-byte word for its dual-modulus (64) synthesizer: byte 0
// bit 7 picks the 10 kHz step (else 12.5 kHz), bits 1-0 of byte 0 and byte 1
// hold the 10-bit program count n, bits 7-1 of byte 2 the swallow count a.
// Receive words are for the local oscillator, 47.9 MHz below the channel.
// 00 00 00 means no frequency. Values are MHz in single precision.
#pragma once

// Quantize and encode: 0 the value is 0.0 or already on its grid, 1 the value
// was moved to the nearest grid point, 2 outside 350..550 MHz (word 00 00 00).
int tx_freq_quan(float* tx_freq, unsigned char* synth_bits);
int rx_freq_quan(float* rx_freq, unsigned char* synth_bits);

// The field checks: the same results and the same rewrite, no word.
int tx_freq_chk(float* tx_freq);
int rx_freq_chk(float* rx_freq);

// The channel frequency a word makes, in MHz, in double precision before the
// decode's one rounding to single precision: a whole number of 10 or 12.5 kHz
// steps (plus the receiver's 47.9 MHz), so four decimals hold it exactly where
// a float is 64 Hz coarse above 524 MHz. No range check; 00 00 00 gives 0.0.
double synth_word_mhz(const unsigned char* synth_bits, bool receive);

// The channel frequency nearest to mhz that the synthesizer makes, in MHz
// as synth_word_mhz gives it (the word tx_freq_quan or rx_freq_quan would
// store, decoded); 0.0 for 0.0 and for a value outside 350..550 MHz.
double synth_nearest_mhz(float mhz, bool receive);

// Decode a word (only read); a word outside 350..550 MHz gives 0.0. Always 0.
int tx_freq_compute(float* tx_freq, unsigned char* synth_bits);
int rx_freq_compute(float* rx_freq, unsigned char* synth_bits);
