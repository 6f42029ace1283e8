// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Raising a failure and the last-chance report. A failure goes straight to the
// report: no operation handles one, so there is nothing to unwind through.
#include "frame/failure.h"

#include <cstdio>
#include <cstdlib>

#include "frame/shut_down.h"

namespace {

// The failure being reported; a failure raised inside the report's own
// shut-down takes its place.
failure current;

}  // namespace

const char* printed_name(named_error error) {
    switch (error) {
    case named_error::STORAGE_ERROR:
        return "STORAGE_ERROR";
    case named_error::DEVICE_ERROR:
        return "QUABEL.TEXT_FILES.DEVICE_ERROR";
    case named_error::PROGRAM_ERROR:
        return "PROGRAM_ERROR";
    case named_error::CONSTRAINT_ERROR:
        return "CONSTRAINT_ERROR";
    }
    return "PROGRAM_ERROR";
}

void raise_failure(named_error error, const char* message) {
    current.error = error;
    std::size_t n = 0;
    for (; n < max_message && message[n] != '\0'; ++n)
        current.message[n] = message[n];
    current.message[n] = '\0';
    last_chance_handler(current);
}

void last_chance_handler(const failure& report) {
    // Ends an unfinished line of standard output before the report. If this
    // raises, the new failure comes back here and is the one reported.
    shut_down();

    to_stderr("\nraised ");
    to_stderr(printed_name(report.error));
    if (report.message[0] != '\0') {
        to_stderr(" : ");
        to_stderr(report.message);
    }
    to_stderr("\n");
    std::exit(1);
}

void to_stderr(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text != '\r')
            (void)std::fputc(*text, stderr);
}
