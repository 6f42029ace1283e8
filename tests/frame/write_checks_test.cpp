// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The text files' two checks of a write, seen from outside: their locations
// as the program reports them, and the refusals of real platforms that the
// whole-write check finds in the shipped program.
#include <gtest/gtest.h>

#include <fstream>

#include "../support/check_locations.h"
#include "../support/run.h"

namespace {

// The two checks' locations, as the program gives them: each of the form
// file:line, naming a line that raises the failure, and not the same.
TEST(WriteChecks, LocationsNameTwoDifferentChecks) {
    const std::string& whole = whole_write_location();
    const std::string& line_end = line_end_location();
    EXPECT_TRUE(is_location(whole)) << whole;
    EXPECT_TRUE(is_location(line_end)) << line_end;
    EXPECT_NE(whole, line_end);

    // Each names a line of a source file of the frame that raises the failure.
    for (const std::string& location : {whole, line_end}) {
        const auto colon = location.find(':');
        std::ifstream source(std::string(QUABEL_SOURCE_DIR) + "/src/frame/" + location.substr(0, colon));
        ASSERT_TRUE(source.good()) << location;
        std::string line;
        for (int n = std::stoi(location.substr(colon + 1)); n > 0; --n)
            std::getline(source, line);
        EXPECT_NE(line.find("raise_failure"), std::string::npos) << location << ": " << line;
    }
}

// Standard output refused by the platform in each way it can be, on the
// shipped program; the report goes to standard error, or is lost with it,
// and the status is 1 all the same, never a signal's.
TEST(WriteChecks, PlatformRefusalsOfStandardOutput) {
    for (const sink out : {sink::full_device, sink::closed, sink::pipe_without_reader}) {
        for (const sink err : {sink::capture, sink::closed, sink::full_device}) {
            SCOPED_TRACE("standard output " + std::to_string(static_cast<int>(out)) + ", standard error " +
                         std::to_string(static_cast<int>(err)));
            const run_result run = run_program(QUABEL_EXE, {.out = out, .err = err});
            if (err == sink::capture) {
                EXPECT_TRUE(is_report_with_location(run.err, "QUABEL.TEXT_FILES.DEVICE_ERROR")) << run.err;
            }
            EXPECT_EQ(run.signal, 0) << "ended by a signal, not by the report";
            EXPECT_EQ(run.exit_code, 1);
        }
    }
}

}  // namespace
