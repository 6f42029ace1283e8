// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The once-only shut-down: ends an unfinished last line of each output file.
#include "frame/shut_down.h"

#include "frame/failure.h"
#include "frame/text_file.h"

namespace {

bool begun = false;

}  // namespace

void shut_down() {
    if (begun)
        return;
    // Set before the work: a failure raised by it goes to the report, which
    // calls the shut-down again; that call must return at once, not try the
    // refused write a second time.
    begun = true;
    // A failure inside the shut-down is the shut-down's own: PROGRAM_ERROR.
    end_unfinished_line(standard_err, named_error::PROGRAM_ERROR);
    end_unfinished_line(standard_out, named_error::PROGRAM_ERROR);
    // Closing standard_in writes nothing. The platform's streams are neither
    // closed nor flushed.
}
