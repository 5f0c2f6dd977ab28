// The main menu: start-up, the key loop and its dispatch, and the exit.
#pragma once

#include "encoding/personality.h"
#include "files/data_file.h"
#include "platform/console.h"

// The one personality the full-screen program edits, and its image: the
// bytes last built from it (a save, a programming) or brought in (a load,
// a read), which the dump and the radio are given.
struct radio_data {
    personality p;
    unsigned char e2_map[e2_size];  // its EEPROM image, also the data file's content
};

// What the menu keeps for the whole run. Every key's operation is handed
// the radio data from here.
struct menu_context {
    radio_data radio;
    screen_buffer main_screen;
    screen_buffer info_screen;
    screen_buffer radio_config_screen;
    screen_buffer tmp_screen;
    char curr_file[data_file_name_max + 1];
    unsigned short com_port;
    char tmp_str[data_file_name_max + 1];
    bool leave;  // the exit was confirmed
};

// Start-up: clears the personality of ctx.radio and draws the main screen with the file
// and port names into ctx.main_screen.
void main_menu_start(menu_context& ctx);

// Reads and carries out one menu key; false once the exit was confirmed.
bool main_menu_step(menu_context& ctx);

// The whole run: start-up, the loop, and the exit sequence on the console
// (white on black, cleared). Returns the exit status, 0.
int main_menu(menu_context& ctx);

// Copies the saved main screen back over the whole screen.
void restore_main_screen(menu_context& ctx);
// Restores the main screen, writes the current file name at column 17 of
// row 16 over 33 blanks and saves the screen again.
void show_file_name(menu_context& ctx);
// Writes the current port's name ("COM1" to "COM4") where the main screen
// shows it, column 62 of row 16, white on blue; the caller saves the screen.
void show_port_name(menu_context& ctx);
