/*
 * Gathers the facts once, then passes them to the checks, which append to one list, so the order
 * of the calls is the order of the lines. Devices come before processes and the user because a bad
 * port name ends the run there. The status is worked out from the finished answer.
 */
#include "doctor/doctor.h"

#include "doctor/bench_facts.h"
#include "doctor/doctor_checks.h"

doctor_answer run_doctor(const system_view& view, const std::vector<std::string>& ports) {
    doctor_answer answer;
    bench_facts facts;
    facts.view = view;
    struct stat st {};
    if (!view.status("/", st) || !S_ISDIR(st.st_mode)) {
        answer.trouble.emplace_back(view.root, "not a directory");
        return answer;
    }
    if (!view.can_list("/dev")) answer.trouble.emplace_back(view.place("/dev"), "cannot be read");
    facts.devices = find_serial_devices(view, ports, answer.bad_names);
    if (!answer.bad_names.empty()) return answer;
    find_processes(view, facts);
    std::string why;
    const bool user_known = find_user(view, facts, why);
    if (!user_known) answer.trouble.emplace_back("doctor", why);

    doctor_findings& out = answer.findings;
    if (user_known) {
        check_port_access(facts, out);
        check_groups(facts, out);
    }
    check_lock_directory(facts, out);
    check_holders(facts, out);
    check_brltty(facts, out);
    check_modem_manager(facts, out);
    check_by_id(facts, out);
    check_usb(facts, out);
    return answer;
}

int doctor_status(const doctor_answer& answer) {
    // Findings can stand beside trouble, so this comes first: an incomplete look must not pass as
    // 0 or 1.
    if (!answer.trouble.empty() || !answer.bad_names.empty()) return 2;
    for (const doctor_finding& f : answer.findings)
        if (f.grade != doctor_grade::ok) return 1;
    return 0;
}
