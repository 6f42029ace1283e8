// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// A fault signal that another process sends is no fault of the program's:
// sent with kill, sigqueue or tgkill while the program waits on a full pipe,
// it ends the process as the signal's default action says, with nothing on
// standard error and exactly what had been written on standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/fault_signals.h"

#include "../demo/expected_output.h"
#include "../support/run.h"
#include "processor_quirks.h"

namespace {

struct sending {
    int signal = 0;
    sending_call by = sending_call::kill;
};

class SentSignal : public testing::TestWithParam<sending> {};

TEST_P(SentSignal, EndsTheProcessByItsDefaultAction) {
    if (!std::ifstream("/proc/self/syscall").good())
        GTEST_SKIP() << "no /proc/PID/syscall here, which shows that a program waits in a write";
    // The handler gives the signal back to the system by sending it again,
    // which Linux delivers as the handler returns; where qemu-user loses it,
    // the program goes on.
    if (quirks::emulator_loses_a_resent_signal && under_emulator())
        GTEST_SKIP() << "qemu-user for this processor loses a signal that a handler sends its own process";
    const sending& s = GetParam();
    // The program waits in the write of the first integer field, its line
    // unfinished: the writes before it fill the pipe's room.
    const std::size_t waiting = first_write("fwrite", true);
    const std::string written = first_writes(waiting - 1);
    const run_result run = run_program(QUABEL_EXE, {.out = sink::full_pipe,
                                                    .core_limit = 0,
                                                    .room = written.size(),
                                                    .send = sent_signal{.signal = s.signal, .by = s.by}});
    EXPECT_EQ(run.out, written);
    EXPECT_EQ(without_emulator_notices(run.err), "");
    EXPECT_EQ(run.signal, s.signal);
    EXPECT_EQ(run.exit_code, -1);
}

// Each signal that the fault handler takes, sent each way.
std::vector<sending> every_sending() {
    std::vector<sending> all;
    for (const fault_signal& signal : fault_signals)
        for (const sending_call by : {sending_call::kill, sending_call::sigqueue, sending_call::tgkill})
            all.push_back({.signal = signal.number, .by = by});
    return all;
}

const char* call_name(sending_call by) {
    switch (by) {
    case sending_call::kill:
        return "kill";
    case sending_call::sigqueue:
        return "sigqueue";
    case sending_call::tgkill:
        return "tgkill";
    }
    return "";
}

// A test's name: the signal's, as SIGFPE, and the call's.
INSTANTIATE_TEST_SUITE_P(Each, SentSignal, testing::ValuesIn(every_sending()),
                         [](const testing::TestParamInfo<sending>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param.signal) + "_by_" +
                                    call_name(info.param.by);
                         });

}  // namespace
