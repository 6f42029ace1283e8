// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The output records: the integer field, the column, and refused writes.
#include <gtest/gtest.h>

#include <cstdint>
#include "../support/failure_double.h"
#include "../support/report_form.h"
#include "../support/temp_stream.h"
#include "frame/text_file.h"

namespace {

// The values cover zero, both signs, the step from one digit to two, and both ends of the 32-bit
// range. The lowest value takes all eleven characters, so it has no padding in front.
TEST(IntegerField, EveryValueFillsElevenCharacters) {
    const struct {
        std::int32_t value;
        const char* field;
    } cases[] = {
        {.value = 0, .field = "          0"},          {.value = 4, .field = "          4"},
        {.value = 37, .field = "         37"},         {.value = -1, .field = "         -1"},
        {.value = -37, .field = "        -37"},        {.value = 10, .field = "         10"},
        {.value = 1000000000, .field = " 1000000000"}, {.value = -1000000000, .field = "-1000000000"},
        {.value = 2147483647, .field = " 2147483647"}, {.value = -2147483647 - 1, .field = "-2147483648"},
    };
    for (const auto& c : cases) {
        char field[int_field_width];
        // A character that the formatting left alone would stay '#' and show up in the comparison.
        std::memset(field, '#', sizeof field);
        format_int_field(c.value, field);
        // The field has no terminating null, so the string is built from its length.
        EXPECT_EQ(std::string(field, sizeof field), c.field) << c.value;
    }
}

// The file the operations below write to.
text_file file{.stream = nullptr, .col = 1};

TEST(TextFile, ColumnFollowsWhatIsWritten) {
    temp_stream out;
    // The file is shared by the tests and keeps its column between them, so each test binds it
    // before use.
    file.col = 9;  // left mid-line by an earlier binding
    bind(file, out.stream);
    EXPECT_EQ(file.col, 1u);
    write_text(file, "abc");
    EXPECT_EQ(file.col, 4u);
    write_text(file, "");
    EXPECT_EQ(file.col, 4u);
    // The field's width counts, not the number's digits: 4 + 11 = 15.
    write_int_field(file, -5);
    EXPECT_EQ(file.col, 15u);
    end_line(file);
    EXPECT_EQ(file.col, 1u);
    write_text(file, "x");
    write_line(file, "yz");
    EXPECT_EQ(file.col, 1u);
    write_line(file, "");
    EXPECT_EQ(file.col, 1u);
    EXPECT_EQ(out.text(), "abc         -5\nxyz\n\n");
}

TEST(TextFile, UnfinishedLineIsEndedOnceAndFinishedOneNotAtAll) {
    temp_stream out;
    bind(file, out.stream);
    // At column 1 no line is unfinished, so nothing is written. The error passed here would matter
    // only if the line end were refused.
    end_unfinished_line(file, named_error::PROGRAM_ERROR);
    EXPECT_EQ(out.text(), "");
    write_text(file, "half");
    end_unfinished_line(file, named_error::PROGRAM_ERROR);
    EXPECT_EQ(file.col, 1u);
    end_unfinished_line(file, named_error::PROGRAM_ERROR);
    EXPECT_EQ(out.text(), "half\n");
}

struct refused_operation {
    const char* name;
    // A plain function pointer suffices, since the lambdas below capture nothing and reach the
    // file at namespace scope.
    void (*operation)();
    named_error error;
    bool line_end_check;  // a lone line end, not a whole write
};

const refused_operation refused_operations[] = {
    {.name = "write_text",
     .operation = [] { write_text(file, "abc"); },
     .error = named_error::DEVICE_ERROR,
     .line_end_check = false},
    {.name = "write_line",
     .operation = [] { write_line(file, "abc"); },
     .error = named_error::DEVICE_ERROR,
     .line_end_check = false},
    {.name = "write_int_field",
     .operation = [] { write_int_field(file, 37); },
     .error = named_error::DEVICE_ERROR,
     .line_end_check = false},
    {.name = "end_line",
     .operation = [] { end_line(file); },
     .error = named_error::DEVICE_ERROR,
     .line_end_check = true},
    {.name = "end_unfinished_line",
     .operation = [] { end_unfinished_line(file, named_error::PROGRAM_ERROR); },
     .error = named_error::PROGRAM_ERROR,
     .line_end_check = true},
};

TEST(TextFile, RefusedWriteRaisesAndLeavesTheColumn) {
    std::FILE* full = refusing_stream();
    std::string whole_write_location;
    std::string line_end_location;
    for (const refused_operation& op : refused_operations) {
        SCOPED_TRACE(op.name);
        bind(file, full);
        // This must follow bind, which sets the column back to 1: there end_unfinished_line would
        // write nothing and so could not be refused. A 5 also shows if a refused write moves or
        // resets the column.
        file.col = 5;
        const std::optional<raised> failure = catch_failure(op.operation);
        if (!failure.has_value()) {
            ADD_FAILURE() << "no failure raised";
            // The checks below read the failure, so this row stops here and the remaining ones
            // still run.
            continue;
        }
        EXPECT_EQ(failure->error, op.error);
        EXPECT_TRUE(is_location(failure->message)) << failure->message;
        EXPECT_EQ(file.col, 5u);
        std::string& location = op.line_end_check ? line_end_location : whole_write_location;
        // The first refusal of each kind sets the location that later ones must repeat: write_text
        // for whole writes, end_line for line ends. So end_unfinished_line must give the location
        // of end_line, though it raises another error.
        if (location.empty())
            location = failure->message;
        EXPECT_EQ(failure->message, location) << "one check for each kind of write";
    }
    (void)std::fclose(full);
}

}  // namespace
