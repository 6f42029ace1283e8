// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The frame's start-up: everything that happens before the main procedure.
#pragma once

// Installs the fault handler and ignores the signals of a refused write,
// binds the text file records to the standard streams and makes standard
// output and standard error unbuffered. The streams stay in the platform's
// text mode.
void start_up();
