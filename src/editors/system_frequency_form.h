// The trunked system form (main-menu key '4'): one system's number and its
// 24 repeater pairs of transmit and receive frequencies. The form edits a
// copy of the system; the system loop of the main menu decides what reaches
// the table.
#pragma once

#include "encoding/personality.h"
#include "ui/text_functions.h"

// Field k (0..48: the system number, then 1T, 1R, 2T ... 24R) is shown in
// state 2k and entered in state 2k + 1.
// clang-format off
enum sys_freq_state_var : int {
    sys_num = 0, sys_num_mod = 1,
    t1 = 2,   t1_mod = 3,   r1 = 4,   r1_mod = 5,
    t2 = 6,   t2_mod = 7,   r2 = 8,   r2_mod = 9,
    t3 = 10,  t3_mod = 11,  r3 = 12,  r3_mod = 13,
    t4 = 14,  t4_mod = 15,  r4 = 16,  r4_mod = 17,
    t5 = 18,  t5_mod = 19,  r5 = 20,  r5_mod = 21,
    t6 = 22,  t6_mod = 23,  r6 = 24,  r6_mod = 25,
    t7 = 26,  t7_mod = 27,  r7 = 28,  r7_mod = 29,
    t8 = 30,  t8_mod = 31,  r8 = 32,  r8_mod = 33,
    t9 = 34,  t9_mod = 35,  r9 = 36,  r9_mod = 37,
    t10 = 38, t10_mod = 39, r10 = 40, r10_mod = 41,
    t11 = 42, t11_mod = 43, r11 = 44, r11_mod = 45,
    t12 = 46, t12_mod = 47, r12 = 48, r12_mod = 49,
    t13 = 50, t13_mod = 51, r13 = 52, r13_mod = 53,
    t14 = 54, t14_mod = 55, r14 = 56, r14_mod = 57,
    t15 = 58, t15_mod = 59, r15 = 60, r15_mod = 61,
    t16 = 62, t16_mod = 63, r16 = 64, r16_mod = 65,
    t17 = 66, t17_mod = 67, r17 = 68, r17_mod = 69,
    t18 = 70, t18_mod = 71, r18 = 72, r18_mod = 73,
    t19 = 74, t19_mod = 75, r19 = 76, r19_mod = 77,
    t20 = 78, t20_mod = 79, r20 = 80, r20_mod = 81,
    t21 = 82, t21_mod = 83, r21 = 84, r21_mod = 85,
    t22 = 86, t22_mod = 87, r22 = 88, r22_mod = 89,
    t23 = 90, t23_mod = 91, r23 = 92, r23_mod = 93,
    t24 = 94, t24_mod = 95, r24 = 96, r24_mod = 97,
};
// clang-format on

constexpr int sys_freq_num_states = 98;

// Draws the form's frame and fixed texts and copies the whole screen into
// the screen_buffer_size bytes at scr_ptr. The caller's window, attribute and
// cursor are unchanged. Returns 0.
int draw_sys_freq_screen(screen_buffer& scr_ptr);

// The next state: Up and Down move between the fields (Up from the system
// number goes to 24R, Down from 24R to the system number), CR enters.
sys_freq_state_var sys_freq_state_mach(sys_freq_state_var state, int key);

// The work of one state: a shown state puts the cursor on its field, an
// entered state runs the field's entry. Returns 0, or in sys_num_mod the
// system number typed (1..99; 0 when the entry was abandoned), or -1 for a
// state outside 0..97.
int process_sys_freq_state(sys_freq_state_var state, int sys_to_edit, sys_freq* sys_freq_image);

// Shows the system number and the 48 frequencies of sys_freq_image in blue
// on cyan on the drawn form, and leaves those colours set: the form writes
// every value in them.
void draw_sys_freq_values(int sys_to_edit, const sys_freq& sys_freq_image);
