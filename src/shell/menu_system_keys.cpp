#include "shell/menu_system_keys.h"

#include "editors/system_list.h"
#include "encoding/personality.h"

namespace {

// Writes the edited copy back and closes the run of systems in use up to it,
// even over empty systems below it.
void save_system(personality& p, const sys_freq& sys_freq_image, int sys_to_edit) {
    p.sys_freq_table[sys_to_edit] = sys_freq_image;
    for (int i = 1; i <= sys_to_edit; ++i) p.sys_freq_table[i].sys_used = 1;
}

}  // namespace

void on_system_frequencies(menu_context& ctx) {
    personality& p = ctx.radio.p;
    int sys_to_edit = 1;
    for (bool editing = true; editing;) {
        sys_freq sys_freq_image = p.sys_freq_table[sys_to_edit];
        int next_sys = sys_to_edit;
        const int cmd = edit_sys_freq(&sys_freq_image, sys_to_edit, &next_sys);
        switch (cmd) {
            case cmd_save_exit:
                save_system(p, sys_freq_image, sys_to_edit);
                editing = false;
                break;
            case cmd_goto:
                sys_to_edit = next_sys;
                break;
            case cmd_save_prev:
            case cmd_save_next:
                // An empty system is stepped over, not saved.
                if (sys_data_entered(&sys_freq_image)) save_system(p, sys_freq_image, sys_to_edit);
                sys_list_maint(p, cmd, &sys_to_edit);
                break;
            case cmd_insert:
            case cmd_delete:
                sys_list_maint(p, cmd, &sys_to_edit);
                break;
            default:  // ESC: the edits are dropped
                editing = false;
                break;
        }
    }
    restore_main_screen(ctx);
}
