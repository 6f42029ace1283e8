// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The once-only shut-down. Each case runs in a fresh child process, since the
// shut-down does its work only once per process.
#include <gtest/gtest.h>

#include "../support/failure_double.h"
#include "../support/run.h"
#include "../support/temp_stream.h"
#include "frame/shut_down.h"
#include "frame/text_file.h"

namespace {

std::string quoted(const std::string& text) {
    return "[" + text + "]";
}

std::string describe(const std::optional<raised>& failure) {
    if (!failure)
        return "returned";
    switch (failure->error) {
    case named_error::PROGRAM_ERROR:
        return "PROGRAM_ERROR " + failure->message;
    case named_error::DEVICE_ERROR:
        return "DEVICE_ERROR " + failure->message;
    default:
        return "another error " + failure->message;
    }
}

// The message of the line-end check, as a refused end_line raises it.
std::string refused_line_end_message() {
    static text_file refusing{.stream = nullptr, .col = 1};
    bind(refusing, refusing_stream());
    const auto failure = catch_failure([] { end_line(refusing); });
    return failure ? failure->message : "no failure";
}

TEST(ShutDown, EndsOnlyTheUnfinishedLineOfAnOutputFile) {
    EXPECT_EQ(in_child([] {
                  temp_stream err;
                  temp_stream out;
                  temp_stream in;
                  bind(standard_err, err.stream);
                  bind(standard_out, out.stream);
                  bind(standard_in, in.stream);
                  standard_in.col = 7;  // standard input is never written, whatever its column
                  write_line(standard_err, "whole");
                  write_text(standard_out, "half");
                  shut_down();
                  return quoted(err.text()) + quoted(out.text()) + quoted(in.text()) +
                         std::to_string(standard_out.col);
              }),
              "[whole\n][half\n][]1");
}

TEST(ShutDown, UntouchedFilesReceiveNothing) {
    EXPECT_EQ(in_child([] {
                  temp_stream err;
                  temp_stream out;
                  bind(standard_err, err.stream);
                  bind(standard_out, out.stream);
                  shut_down();
                  return quoted(err.text()) + quoted(out.text());
              }),
              "[][]");
}

TEST(ShutDown, SecondCallDoesNothing) {
    EXPECT_EQ(in_child([] {
                  temp_stream out;
                  bind(standard_err, out.stream);
                  bind(standard_out, out.stream);
                  write_text(standard_out, "one");
                  shut_down();
                  write_text(standard_out, "two");
                  shut_down();
                  return quoted(out.text());
              }),
              "[one\ntwo]");
}

// Standard error's line is ended before standard output's: when its line
// end is refused, standard output is never reached, and the other way round
// standard error's line end is already written.
TEST(ShutDown, EndsStandardErrorsLineFirstAndRaisesProgramError) {
    EXPECT_EQ(in_child([] {
                  temp_stream out;
                  bind(standard_err, refusing_stream());
                  bind(standard_out, out.stream);
                  standard_err.col = 3;
                  write_text(standard_out, "half");
                  const auto failure = catch_failure(shut_down);
                  return describe(failure) + " " + quoted(out.text());
              }),
              "PROGRAM_ERROR " + refused_line_end_message() + " [half]");
    EXPECT_EQ(in_child([] {
                  temp_stream err;
                  bind(standard_err, err.stream);
                  bind(standard_out, refusing_stream());
                  write_text(standard_err, "half");
                  standard_out.col = 3;
                  const auto failure = catch_failure(shut_down);
                  return describe(failure) + " " + quoted(err.text());
              }),
              "PROGRAM_ERROR " + refused_line_end_message() + " [half\n]");
}

// Pending characters in a buffered stream stay pending, and the stream stays
// open for its owner.
TEST(ShutDown, NeitherFlushesNorCloses) {
    EXPECT_EQ(in_child([] {
                  temp_stream out(_IOFBF);
                  bind(standard_out, out.stream);
                  write_text(standard_out, "pending");
                  shut_down();
                  const std::string after_shut_down = out.text();
                  const bool still_open = std::fputs("more", out.stream) >= 0 && std::fflush(out.stream) == 0;
                  return quoted(after_shut_down) + (still_open ? "open" : "closed") + quoted(out.text());
              }),
              "[]open[pending\nmore]");
}

}  // namespace
