// Main-menu keys of the radio link: '5' program the radio, 'R' read it,
// '8' choose the serial port.
#pragma once

#include "shell/main_menu.h"

// '5': builds the image from the personality and, only when it fits, sends
// it to the radio on ctx.com_port, after naming on the help line the
// channels and systems the image leaves out; then puts the main screen back.
void on_program_radio(menu_context& ctx);

// 'R': reads the radio's image and, only when the read succeeded, decodes
// it into the personality; then puts the main screen back.
void on_read_radio(menu_context& ctx);

// '8': the port dialog; a new port's name is written on the main screen
// and kept there.
void on_change_port(menu_context& ctx);
