// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// A fault signal that another process sends is no fault of the program's:
// sent with kill or sigqueue while the program waits on a full pipe, it ends
// the process as the signal's default action says, with nothing on standard
// error and exactly what had been written on standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "../demo/expected_output.h"
#include "../support/run.h"

namespace {

struct sending {
    int signal;
    // cppcheck-suppress unusedStructMember ; the instantiated tests are named by it
    const char* name;
    bool queued;
};

class SentSignal : public testing::TestWithParam<sending> {};

// Under qemu-user the emulator ends itself by the signal that ended its
// program, and says so in a line of its own on standard error ("qemu:
// uncaught target signal 11 (Segmentation fault) - core dumped"): that line
// is the emulator's.
std::string without_emulator_notice(const std::string& err) {
    const std::size_t end = err.find('\n');
    if (!under_emulator() || !err.starts_with("qemu: uncaught target signal ") || end == std::string::npos)
        return err;
    return err.substr(end + 1);
}

TEST_P(SentSignal, EndsTheProcessByItsDefaultAction) {
    if (!std::ifstream("/proc/self/syscall").good())
        GTEST_SKIP() << "no /proc/PID/syscall here, which shows that a program waits in a write";
    const sending& s = GetParam();
    // The program waits in the write of the first integer field, its line
    // unfinished: the writes before it fill the pipe's room.
    const std::size_t waiting = first_write("fwrite", true);
    const std::string written = first_writes(waiting - 1);
    const run_result run =
        run_program(QUABEL_EXE, {.out = sink::full_pipe,
                                 .core_limit = 0,
                                 .room = written.size(),
                                 .send = sent_signal{.signal = s.signal, .queued = s.queued}});
    EXPECT_EQ(run.out, written);
    EXPECT_EQ(without_emulator_notice(run.err), "");
    EXPECT_EQ(run.signal, s.signal);
    EXPECT_EQ(run.exit_code, -1);
}

// Each fault signal, sent both ways.
std::vector<sending> every_sending() {
    const struct {
        int signal;
        const char* name;
    } fault_signals[] = {
        {.signal = SIGFPE, .name = "SIGFPE"},   {.signal = SIGSEGV, .name = "SIGSEGV"},
        {.signal = SIGBUS, .name = "SIGBUS"},   {.signal = SIGILL, .name = "SIGILL"},
        {.signal = SIGTRAP, .name = "SIGTRAP"},
    };
    std::vector<sending> all;
    for (const auto& f : fault_signals)
        for (const bool queued : {false, true})
            all.push_back({.signal = f.signal, .name = f.name, .queued = queued});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Each, SentSignal, testing::ValuesIn(every_sending()),
                         [](const testing::TestParamInfo<sending>& info) {
                             return std::string(info.param.name) +
                                    (info.param.queued ? "_by_sigqueue" : "_by_kill");
                         });

}  // namespace
