/*
 * Edits channels through a local copy: the record and its mode letter are taken out of the
 * personality, the editor works on them, and its command decides whether they are written back and
 * which channel comes next. Leaving without copy_back drops the edits.
 */
#include "shell/menu_channel_keys.h"

#include "editors/channel_list.h"
#include "editors/edit_channel_data.h"
#include "encoding/personality.h"

namespace {

// The editing copy back into its place, letter and record.
void copy_back(personality& p, const ltr_or_conv& chan_image, char mode_image, int chan_to_edit) {
    ltr_or_conv_un_cp(&chan_image, &p.chan[chan_to_edit], mode_image);
    p.mode_array[chan_to_edit] = mode_image;
}

}  // namespace

void channel_list_loop(personality& p) {
    int chan_to_edit = 1;
    int next_ch = 0;
    char mode_image = 'U';
    ltr_or_conv chan_image{};
    for (;;) {
        mode_image = p.mode_array[chan_to_edit];
        // The letter is fetched first because the copy is made according to it.
        ltr_or_conv_un_cp(&p.chan[chan_to_edit], &chan_image, mode_image);
        const int r = edit_channel_data(p, &chan_image, &mode_image, chan_to_edit, &next_ch);
        switch (r) {
            case cmd_save_exit:
                copy_back(p, chan_image, mode_image, chan_to_edit);
                return;
            case cmd_exit:
            case cmd_bad_mode:  // no form for this letter: back to the menu
                return;
            case cmd_goto:
                // The edits to the channel being left are not written back.
                chan_to_edit = next_ch;
                break;
            default:
                // Only the letter is stored here; the next pass copies the record out afresh under
                // the letter then in the table.
                if (r == cmd_new_type) p.mode_array[chan_to_edit] = mode_image;
                if (r == cmd_save_prev || r == cmd_save_next)
                    copy_back(p, chan_image, mode_image, chan_to_edit);
                chan_list_maint(p, r, &chan_to_edit);
                break;
        }
    }
}

void on_channel_data(menu_context& ctx) {
    channel_list_loop(ctx.radio.p);
    restore_main_screen(ctx);
}
