// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Failures: the program's named errors, and raising one. A raised failure is
// handled nowhere: it goes to the frame's report, which ends the process.
#pragma once

enum class named_error { STORAGE_ERROR, DEVICE_ERROR, PROGRAM_ERROR, CONSTRAINT_ERROR };

// Records the failure, its message cut to 200 characters, and hands it to the
// frame's report; never returns. Takes no memory from the heap.
[[noreturn]] void raise_failure(named_error error, const char* message);
