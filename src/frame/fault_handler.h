// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler: turns a processor fault into a failure, reported like
// any other. Each platform has its own installation.
#pragma once

// Installs the handler for the process's thread. On platforms that have
// SIGPIPE and SIGXFSZ they are ignored too, so that a write to a pipe with no
// reader or past the file-size limit is a refused write, reported, instead of
// a silent death.
void install_fault_handler();
