// The trunked system editor and the operations on the list of systems.
// Systems in use form a run from system 1 up to the first one not in use;
// that run is what the image and the radio receive.
#pragma once

#include "editors/editor_command.h"
#include "encoding/personality.h"

// edit_sys_freq returns an editor_command (editor_command.h): F3 and F4 save
// only when a frequency is set.

// Runs the system form on sys_freq_image, a copy of system sys_to_edit,
// until a command key or a typed system number. Returns the command; for
// cmd_goto the number (1..99) is stored through next_sys. The keys that
// end the form change nothing in the record.
int edit_sys_freq(sys_freq* sys_freq_image, int sys_to_edit, int* next_sys);

// Carries out a list command on p's sys_freq_table for the current system
// *curr_sys (1..99): insert, previous, next or delete; any other code does
// nothing. Returns 0.
int sys_list_maint(personality& p, int cmd, int* curr_sys);

// 1 when any of the 48 frequencies is set (not 0), else 0.
int sys_data_entered(const sys_freq* sys_freq_image);
