// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Failures: the program's named errors, raising one, and the report that ends
// the process when one reaches the frame. Nothing here touches the heap.
#pragma once

#include <cstddef>

enum class named_error { STORAGE_ERROR, DEVICE_ERROR, PROGRAM_ERROR, CONSTRAINT_ERROR };

// The longest message a failure carries; a longer one is cut to this length.
inline constexpr std::size_t max_message = 200;

struct failure {
    named_error error;
    char message[max_message + 1];
};

// The printed name of a named error, as the report shows it.
const char* printed_name(named_error error);

// Records the failure (message cut to max_message characters) and hands it to
// last_chance_handler: nothing between the raise and the frame handles it.
[[noreturn]] void raise_failure(named_error error, const char* message);

// The frame's report: shut_down, then one report on standard error, then exit(1).
[[noreturn]] void last_chance_handler(const failure& report);

// Writes text to the platform's standard error, character by character,
// skipping carriage returns; results are not looked at.
void to_stderr(const char* text);
