// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The process entry: start-up, the main procedure once, shut-down, exit status.
// Arguments and environment are accepted and never consulted.
#include <cstdint>

#include "frame/main_procedure.h"
#include "frame/shut_down.h"
#include "frame/start_up.h"

namespace {

// A failure never comes back here: its report ends the process with 1.
constexpr std::int32_t exit_status = 0;

}  // namespace

int main(int /*argc*/, char** /*argv*/, char** /*envp*/) {
    start_up();
    quabel();
    shut_down();
    return exit_status;
}
