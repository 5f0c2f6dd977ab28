// Main-menu keys of the radio link: '5' program the radio, 'R' read it,
// 'V' verify it, '8' choose the serial port.
#pragma once

#include "shell/main_menu.h"

// '5': builds the image from the personality and, only when it fits, sends
// it to the radio on ctx.com_port, after naming on the help line the
// channels and systems the image leaves out; then puts the main screen back.
void on_program_radio(menu_context& ctx);

// 'R': reads the radio's image and, only when the read succeeded, decodes
// it into the personality; then puts the main screen back.
void on_read_radio(menu_context& ctx);

// 'V': reads the radio as 'R' does and compares the bytes a programming
// ('5') would send with the image of the personality, built aside (no dump,
// the personality and its image unchanged): "Radio verified, N bytes as in
// the data" or "Radio differs: N bytes, first FIELD (radio X, data Y)" on
// the help line, the beep when they differ, and a key. A failed read is told
// as 'R' tells it; a personality whose image does not fit reads nothing.
void on_verify_radio(menu_context& ctx);

// '8': the port dialog; a new port's name is written on the main screen
// and kept there.
void on_change_port(menu_context& ctx);
