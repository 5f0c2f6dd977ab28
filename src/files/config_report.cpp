/*
 * Turns a personality into a printable text and puts it on disk beside the data file it came from.
 * The text grows in one string: each section function appends to it through a shared writer, and
 * write_report fixes their order. wrt_cfg wraps this in the console work: it saves the screen
 * state, derives the report's name, shows the notice box, refuses a target that is a data file,
 * and only then builds and stores the text. config_report_text gives the same text without
 * touching console or disk.
 */
#include "files/config_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "encoding/field_id.h"
#include "encoding/personality.h"
#include "files/data_file.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/safe_write.h"
#include "platform/text_format.h"
#include "ui/keys.h"
#include "ui/text_functions.h"

namespace {

// The report's formats one after another, into its text.
class report_writer {
  public:
    // Keeps a reference, not a copy, so the string must outlive the writer.
    explicit report_writer(std::string& text) : text_(text) {}
    // The format attribute counts the hidden this pointer as argument 1, so fmt is 2 and the
    // values start at 3; the compiler then checks every call against its format.
    void put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  private:
    std::string& text_;
};

void report_writer::put(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    text_ += text_vformat(fmt, ap);
    va_end(ap);
}

void write_header(report_writer& w, const personality& p) {
    // Local time, read once, so date and time belong to the same second. tm_mon counts from 0 and
    // tm_year from 1900, hence the two additions below.
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    w.put("Date printed: %02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    w.put("\t\tTime printed: %2d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    // The settings by their names (encoding/field_id.h).
    w.put("\n\n%s = %d seconds", field_name(field_id::radio_time_out_time), p.time_out_time);
    // A variadic argument is not converted to suit %d, so the cast has to make it an int; a
    // fraction would be dropped.
    w.put("\n%s = %d seconds", field_name(field_id::radio_scan_dwell_time),
          static_cast<int>(p.scan_dwell_time));
    w.put("\n%s %s", field_name(field_id::radio_en_chan_mon),
          p.en_chan_mon == 1 ? "enabled" : "disabled");
    // The personality holds this time, like the two LTR times below, as a count of steps; the step
    // constant turns it into milliseconds.
    w.put("\n%s = %d ms", field_name(field_id::radio_pll_lock_time),
          p.pll_lock_time * pll_lock_step_ms);
    w.put("\n%s = %d ms", field_name(field_id::radio_ltr_handshake),
          p.ltr_handshake * ltr_handshake_step_ms);
    w.put("\n%s = %d ms", field_name(field_id::radio_ltr_scan_time),
          p.ltr_scan_time * ltr_scan_step_ms);
    w.put("\n%s %s", field_name(field_id::radio_ltr_inv),
          p.ltr_inv == 1 ? "inverted" : "not inverted");
}

// Channels are numbered from 1, so element 0 is not looked at. A channel whose mode is neither 'C'
// nor 'T' shows up in neither total of the report.
int count_channels(const personality& p, char mode) {
    int n = 0;
    for (int ch = 1; ch <= num_channels; ++ch) n += p.mode_array[ch] == mode;
    return n;
}

int count_used_systems(const personality& p) {
    int n = 0;
    for (int s = 1; s <= num_systems; ++s) n += p.sys_freq_table[s].sys_used != 0;
    return n;
}

// The flag columns are left-aligned in four characters, blank-padded: a
// zero flag beside '-' would change nothing and only draws a warning.
void write_conventional(report_writer& w, const personality& p) {
    w.put("\n\nConventional Channel Data:");
    w.put("\n%2s  %-10s  %-10s %-4s  %-4s  %-4s %-4s %-4s %-4s %-4s %-4s %-4s", "CH", "RX FREQ",
          "TX FREQ", "DEC", "ENC", "BCL", "SCN", "GRP", "EXT", "RF", "TOT", "CALL");
    for (int ch = 1; ch <= num_channels; ++ch) {
        // The mode letter decides which record of the channel is read, so this test must come
        // before the reference to convent.
        if (p.mode_array[ch] != 'C') continue;
        const conv_type& c = p.chan[ch].convent;
        // A frequency takes eight characters (154.6 prints as 154.6000), and the four blanks after
        // it fill the twelve columns of the RX FREQ heading. Changing a width here means changing
        // the heading too.
        w.put("\n%02d  %8.4f    %8.4f   %-5.1f %-5.1f  %-4d %-4d %-4d %-4d %-4d %-4d %-4d", ch,
              c.rx_freq, c.tx_freq, c.ch_dec, c.ch_enc, c.busy_lockout, c.scan_list_enb,
              c.scan_group_num, c.ext_opt_a, c.rf_pwr, c.tot_status, c.call_light);
    }
}

void write_trunked(report_writer& w, const personality& p) {
    w.put("\n\nTrunking Channel Data:");
    w.put("\n%-2s %-4s %-4s %-5s %-4s %-7s  %-4s %-4s %-4s %-4s %-4s %-4s %-4s %-4s", "CH", "ID",
          "PRI", "HOME", "SYS", "BLK DEC", "TSP", "INT", "SCN", "GRP", "RF", "AR", "TOT", "CALL");
    for (int ch = 1; ch <= num_channels; ++ch) {
        if (p.mode_array[ch] != 'T') continue;
        const ltr_type& t = p.chan[ch].ltr;
        // The two block decode limits share the seven columns of BLK DEC: 1 and 250 print as "1
        // -250".
        w.put("\n%-2d %-4d %-4d %-5d %-4d %-2d -%3d  %-4d %-4d %-4d %-4d %-4d %-4d %-4d %-4d", ch,
              t.ltr_id, t.pri_rx_id, t.home_chan, t.sys_num, t.blk_dec_low_id, t.blk_dec_hi_id,
              t.id_transp_enb, t.interconnect, t.scanner, t.scan_group, t.rf_pwr, t.area,
              t.time_out_timer, t.call_led);
    }
}

void write_systems(report_writer& w, const personality& p) {
    for (int s = 1; s <= num_systems; ++s) {
        const sys_freq& sys = p.sys_freq_table[s];
        // Unused systems leave no heading, so a radio without systems adds nothing here and the
        // caller needs no test of its own.
        if (sys.sys_used == 0) continue;
        w.put("\n\n\nFrequency assignments for system %d", s);
        for (int n = 1; n <= num_repeaters; ++n) {
            char t_label[8], r_label[8];
            // Padding the number keeps the equals signs in line: "T1   " and "T12  " are both five
            // characters, which with the terminator fit the eight bytes.
            std::snprintf(t_label, sizeof t_label, "T%-4d", n);
            std::snprintf(r_label, sizeof r_label, "R%-4d", n);
            w.put("\n%s=  %8.4f\t\t%s=  %8.4f", t_label, sys_tx(sys, n), r_label, sys_rx(sys, n));
        }
    }
}

// The whole report.
void write_report(std::string& text, const personality& p) {
    report_writer w(text);
    write_header(w, p);
    // The totals are needed before the sections, both for the summary line and to leave out a
    // table that would have a heading but no rows.
    int c_channels = count_channels(p, 'C');
    int t_channels = count_channels(p, 'T');
    int t_sys = count_used_systems(p);
    w.put("\n\nConventional Channels: %d, Trunking Channels: %d,  Trunked Systems: %d", c_channels,
          t_channels, t_sys);
    if (c_channels > 0) write_conventional(w, p);
    if (t_channels > 0) write_trunked(w, p);
    write_systems(w, p);
    // Character 12 is the ASCII form feed, which makes a printer eject the last page.
    w.put("%c", 12);
}

// The failure on the help line, with the beep and a key. The name is cut
// where the help line ends.
void report_failure(const char* report_name) {
    std::string text = std::string("ERROR, CANNOT OPEN TEMP FILE ") + report_name;
    // The name is still in CP437 here, one byte to a column, so cutting by bytes cannot split a
    // character.
    if (text.size() > static_cast<std::size_t>(screen_cols)) text.resize(screen_cols);
    help(text.c_str());
    error_beep();
    read_char();
}

// A data file whose name already ends in ".txt" (after its first point)
// would be replaced by its own report: the image it holds would be lost.
bool report_is_data_file(const std::string& data_file, const std::string& report_name) {
    // Equal names are settled by the text alone, even when no such file exists yet; same_file is
    // asked only about names that are spelled differently.
    return data_file == report_name || same_file(data_file.c_str(), report_name.c_str());
}

void refuse_report(const char* why) {
    help(why);
    error_beep();
    read_char();
}

constexpr const char* own_data_file_message =
    "The report would replace the data file itself; nothing was written";
// Any other data file of this radio that stands under the report's name
// (one saved as "fleet.txt" and since worked on under another name).
constexpr const char* other_data_file_message =
    "The report would replace a data file of this radio; nothing was written";

}  // namespace

std::string config_report_text(const personality& p) {
    std::string text;
    write_report(text, p);
    return text;
}

void report_file_name(const char* data_file, char* report_name) {
    // The directory part is skipped before looking for a point, or the ".." of "../data/fleet"
    // would end the name at once.
    const char* slash = std::strrchr(data_file, '/');
    const char* last_part = slash ? slash + 1 : data_file;
    const char* dot = std::strchr(last_part, '.');
    std::size_t keep = dot ? static_cast<std::size_t>(dot - data_file) : std::strlen(data_file);
    // At most 59 characters are kept, so with ".txt" and the terminator the result just fits the
    // 64 bytes of report_name. The dialogs accept names of up to 59, which therefore pass uncut.
    constexpr std::size_t room = report_name_max - 4;  // ".txt"
    if (keep > room) keep = room;
    std::memcpy(report_name, data_file, keep);
    // memcpy leaves no terminator; this copy starts right behind the kept part and brings it.
    std::strcpy(report_name + keep, ".txt");
}

void draw_txt_file_screen(const char* report_name) {
    console::window(12, 12, 50, 21);
    box(12, 12, 50, 21, light_grey, blue);
    // The positions below count from the box's corner, so 2,2 is column 13, row 13 of the screen.
    console::window(12, 12, 50, 21);
    console::goto_xy(2, 2);
    console::print("Writing file \"%s\" to disk", report_name);
    console::goto_xy(2, 4);
    console::write_text("Use Dos or Windows utilities");
    console::goto_xy(3, 5);
    console::write_text("to print or view file");
    console::goto_xy(2, 9);
    console::write_text("Type a key to continue");
    help("Type a key to continue");
}

int wrt_cfg(const char* filename, const personality& p) {
    text_info ti_save;
    // Taken before the box changes window and colours; both ways out of the function restore it.
    console::get_text_info(&ti_save);
    char report_name[report_name_max + 1];
    report_file_name(filename, report_name);
    draw_txt_file_screen(report_name);
    // The screen takes the CP437 name, the file system the UTF-8 one. The data file's name is
    // converted as well, so that both sides of the comparison below use the same encoding.
    const std::string host_report = cp437_to_utf8(report_name);
    const char* refusal = nullptr;
    // The own file is tested first: it may also pass the second test, and its message is the more
    // exact one. The name test also protects it when its contents are not a valid image. An
    // earlier report matches neither test and is replaced without a question.
    if (report_is_data_file(cp437_to_utf8(filename), host_report))
        refusal = own_data_file_message;
    else if (holds_data_file(host_report.c_str()))
        refusal = other_data_file_message;
    if (refusal != nullptr) {
        refuse_report(refusal);
        restore_text_info(ti_save);
        return 0;
    }
    // The report is built in memory and then replaces the old one whole, so
    // a full disk never leaves half a report in place of a good one.
    const std::string text = config_report_text(p);
    const bool written =
        replace_file(host_report.c_str(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size()) == save_result::saved;
    // One key is read on either path: here it answers the prompt in the box, while report_failure
    // waits for its own.
    if (written)
        read_char();
    else
        report_failure(report_name);
    restore_text_info(ti_save);
    return 0;
}
