#include "editors/system_list.h"

#include "editors/function_key_panel.h"
#include "editors/system_frequency_form.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

// A new empty system goes in after system n; the systems above move up one
// and the old system 99 falls off the end.
void insert_after(personality& p, int n) {
    for (int i = num_systems - 1; i >= n + 1; --i) p.sys_freq_table[i + 1] = p.sys_freq_table[i];
    sys_data_clr(&p.sys_freq_table[n < num_systems ? n + 1 : num_systems]);
}

// Inside the run of systems in use, the systems above n move down one and the
// run ends one sooner. Beyond the run only system n itself is cleared: moving
// anything there would erase a system the technician did not choose.
void delete_system(personality& p, int n) {
    const int m = used_system_run(p);
    if (n > m) {
        sys_data_clr(&p.sys_freq_table[n]);
        return;
    }
    for (int j = n; j <= m - 1; ++j) p.sys_freq_table[j] = p.sys_freq_table[j + 1];
    sys_data_clr(&p.sys_freq_table[m]);
}

}  // namespace

int edit_sys_freq(sys_freq* sys_freq_image, int sys_to_edit, int* next_sys) {
    text_info ti_save;
    console::get_text_info(&ti_save);
    screen_buffer screen;
    draw_sys_freq_screen(screen);
    draw_chnl_f_key_screen(screen);
    draw_sys_freq_values(sys_to_edit, *sys_freq_image);
    sys_freq_state_var state = sys_num;
    process_sys_freq_state(state, sys_to_edit, sys_freq_image);
    const int cmd =
        run_form("Type a Carriage Return (CR) to edit this field", editor_keys, [&](int key) {
            state = sys_freq_state_mach(state, key);
            const int r = process_sys_freq_state(state, sys_to_edit, sys_freq_image);
            if (r == -1) fatal_exit("Fatal Internal Error\n");
            if (r < 1 || r > num_systems) return 0;
            *next_sys = r;
            return static_cast<int>(cmd_goto);
        });
    restore_text_info(ti_save);
    return cmd;
}

int sys_list_maint(personality& p, int cmd, int* curr_sys) {
    int& n = *curr_sys;
    switch (cmd) {
        case cmd_insert:
            insert_after(p, n);
            break;
        case cmd_save_prev:
            n = n > 1 ? n - 1 : num_systems;
            break;
        case cmd_save_next:
            n = n < num_systems ? n + 1 : 1;
            break;
        case cmd_delete:
            delete_system(p, n);
            break;
        default:
            break;
    }
    return 0;
}

int sys_data_entered(const sys_freq* sys_freq_image) {
    for (int k = 0; k < 2 * num_repeaters; ++k)
        if (sys_freq_at(*sys_freq_image, k) != 0.0f) return 1;
    return 0;
}
