// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The failure stand-in: raise_failure jumps back to the catch_failure that
// is running; there is never more than one. The code between holds nothing
// that needs destroying.
#include "failure_double.h"

#include <csetjmp>
#include <cstdlib>

namespace {

std::jmp_buf* target = nullptr;
raised last{.error = named_error::PROGRAM_ERROR, .message = ""};

}  // namespace

void raise_failure(named_error error, const char* message) {
    last = raised{.error = error, .message = message};
    if (target == nullptr)
        std::abort();
    std::longjmp(*target, 1);  // NOLINT(cert-err52-cpp): the program is built without exceptions
}

std::optional<raised> catch_failure(void (*body)()) {
    std::jmp_buf here;
    target = &here;
    if (setjmp(here) == 0) {  // NOLINT(cert-err52-cpp)
        body();
        target = nullptr;
        return std::nullopt;
    }
    target = nullptr;
    return last;
}
