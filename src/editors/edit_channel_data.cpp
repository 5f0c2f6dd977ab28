/*
 * Runs one channel's form from drawing to the command that ends it. The type letter picks the
 * form; the form, the key panel and the values are drawn in that order, and the key loop then
 * starts. For each key passed to it, the step first works out the next state and then carries it
 * out on the editing copies. The result goes back to the caller, who has to act on it.
 */
#include "editors/edit_channel_data.h"

#include "editors/conventional_channel_form.h"
#include "editors/function_key_panel.h"
#include "editors/ltr_channel_form.h"
#include "editors/unprogrammed_channel_form.h"
#include "platform/console.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

constexpr const char* loop_prompt = "Type a Carriage Return (CR) to edit this field";

// The step returns a command (non-zero) only on the unprogrammed form.
template <typename Step>
int run_channel_form(Step step) {
    // A step's 0 keeps the loop going; the keys in editor_keys end it with their own commands.
    return run_form(loop_prompt, editor_keys, step);
}

void shown_values_colours() {
    console::set_text_color(blue);
    console::set_background(cyan);
}

}  // namespace

int edit_channel_data(const personality& p, ltr_or_conv* chan_image, char* mode_image,
                      int chan_to_edit, int* next_ch) {
    // Static, so the 4096 bytes stay off the stack. All forms share it, and the panel's copy of
    // the screen replaces the form's.
    static screen_buffer form_screen;
    // The letter is read once, so a type changed on the unprogrammed form gets its own form only
    // at the next call.
    switch (*mode_image) {
        case 'U': {
            draw_unpr_chnl_screen(form_screen);
            draw_chnl_f_key_screen(form_screen);
            // Set after the drawing, which restores the caller's colours, and before the values,
            // which are written in the current ones.
            shown_values_colours();
            show_unpr_chnl_number(chan_to_edit);
            un_pr_state_var state = ch_num_ent;
            return run_channel_form([&](int key) {
                state = un_pr_state_mach(state, key);
                // The result is passed on because this form can end itself, with a number to go to
                // or a new type.
                return process_unpr_state(p, state, next_ch, chan_to_edit, mode_image);
            });
        }
        case 'C': {
            draw_conv_chnl_screen(form_screen);
            draw_chnl_f_key_screen(form_screen);
            shown_values_colours();
            show_conv_chnl_values(chan_to_edit, chan_image);
            conv_state_var state = rx_freq_ent;
            return run_channel_form([&](int key) {
                state = conv_state_mach(state, key);
                process_conv_state(state, chan_image);
                // Always 0: a -1 from process_conv_state would otherwise be taken as a command.
                return 0;
            });
        }
        case 'T': {
            draw_ltr_chnl_screen(form_screen);
            draw_chnl_f_key_screen(form_screen);
            shown_values_colours();
            show_ltr_chnl_values(chan_to_edit, chan_image);
            ltr_state_var state = ltr_id_ent;
            return run_channel_form([&](int key) {
                state = ltr_state_mach(state, key);
                process_ltr_state(state, chan_image);
                return 0;
            });
        }
        default:
            return cmd_bad_mode;
    }
}
