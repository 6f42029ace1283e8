// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Raising a failure and the last-chance report. A failure goes straight to the
// report: no operation handles one, so there is nothing to unwind through.
// Nothing here touches the heap.
#include "frame/failure.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "frame/shut_down.h"

namespace {

// The longest message a failure carries; a longer one is cut to this length.
constexpr std::size_t max_message = 200;

struct failure {
    named_error error;
    char message[max_message + 1];
};

// The failure being reported; a failure raised inside the report's own
// shut-down takes its place.
failure current;

// The printed names of the named errors, in the order of their values, held
// as characters rather than pointers: the table needs no relocation when the
// program starts. Each row is as long as the longest name. DEVICE_ERROR is
// the text files' own error, printed qualified by their name; the others
// belong to no one part of the program and are printed bare.
constexpr char longest_name[] = "QUABEL.TEXT_FILES.DEVICE_ERROR";
constexpr char printed_names[][sizeof longest_name] = {"STORAGE_ERROR", "QUABEL.TEXT_FILES.DEVICE_ERROR",
                                                       "PROGRAM_ERROR", "CONSTRAINT_ERROR"};
static_assert(sizeof printed_names / sizeof printed_names[0] ==
                  static_cast<std::size_t>(named_error::CONSTRAINT_ERROR) + 1,
              "one printed name for each named error, CONSTRAINT_ERROR the last");

const char* printed_name(named_error error) {
    return printed_names[static_cast<std::size_t>(error)];
}

// Writes text to the platform's standard error, character by character,
// skipping carriage returns; results are not looked at.
void to_stderr(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text != '\r')
            (void)std::fputc(*text, stderr);
}

// The frame's report: shut_down, then one report on standard error, then
// exit with status 1.
[[noreturn]] void last_chance_handler(const failure& report) {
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

}  // namespace

void raise_failure(named_error error, const char* message) {
    current.error = error;
    std::size_t n = 0;
    for (; n < max_message && message[n] != '\0'; ++n)
        current.message[n] = message[n];
    current.message[n] = '\0';
    last_chance_handler(current);
}
