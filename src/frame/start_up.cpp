// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The start-up, in its fixed order: fault handler and the signals of a
// refused write, records, buffering.
#include "frame/start_up.h"

#include <cstdio>

#include "frame/failure.h"
#include "frame/fault_handler.h"
#include "frame/text_file.h"

void start_up() {
    install_fault_handler();
    ignore_write_signals();

    bind(standard_err, stderr);
    bind(standard_in, stdin);
    bind(standard_out, stdout);
    // From here on every character written reaches the platform before the
    // writing operation returns; nothing ever needs a flush.
    if (std::setvbuf(stdout, nullptr, _IONBF, 0) != 0 || std::setvbuf(stderr, nullptr, _IONBF, 0) != 0)
        raise_failure(named_error::PROGRAM_ERROR, "standard streams cannot be unbuffered");
}
