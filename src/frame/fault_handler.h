// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler: turns a processor fault into a failure, reported like
// any other; and the signals of a refused write, where the platform has
// them. Each platform has its own installation.
#pragma once

#include "frame/failure.h"

// Installs the handler for the process's thread.
void install_fault_handler();

// What the installation raises when the platform refuses the handler.
[[noreturn]] inline void raise_handler_refused() {
    raise_failure(named_error::PROGRAM_ERROR, "fault handler refused");
}

// On platforms that have SIGPIPE and SIGXFSZ, ignores them, so that a write
// to a pipe with no reader or past the file-size limit is a refused write,
// reported, instead of a silent death.
void ignore_write_signals();
