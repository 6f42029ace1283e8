// Anomalies injected into the demonstration through the seamed build: every
// cell creation refused, and every write to standard output refused once and
// from then on. Nothing written may be lost or garbled, no line may be left
// unfinished, and exactly one report must come out.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "../support/run.h"
#include "expected_output.h"

namespace {

const std::string device_error = "QUABEL.TEXT_FILES.DEVICE_ERROR";

run_result run_seamed(std::vector<std::string> env) {
    return run_program(QUABEL_SEAMED_EXE, {.env = std::move(env)});
}

std::string report(const std::string& name, const std::string& message) {
    return "\nraised " + name + " : " + message + "\n";
}

// The message of the report, from "\nraised NAME : message\n".
std::string message_of(const std::string& err) {
    const auto colon = err.find(" : ");
    return colon == std::string::npos ? "" : err.substr(colon + 3, err.size() - colon - 4);
}

// The location messages of the whole-write check and the line-end check, as
// the program reports them when the first line and the first lone line end
// are refused. Each is found once per test process.
const std::string& whole_write_location() {
    static const std::string location = message_of(run_seamed({"QUABEL_SEAM_FAIL_WRITE=1"}).err);
    return location;
}
const std::string& line_end_location() {
    static const std::string location = message_of(run_seamed({"QUABEL_SEAM_FAIL_WRITE=7"}).err);
    return location;
}

TEST(HeapExhausted, AtEachCellCreation) {
    struct row {
        int creation;
        size_t complete_lines;
    };
    for (const row r : {row{1, 3}, row{2, 3}, row{3, 4}}) {
        SCOPED_TRACE("creation " + std::to_string(r.creation));
        const run_result run = run_seamed({"QUABEL_SEAM_FAIL_ALLOC=" + std::to_string(r.creation)});
        size_t at = 0;
        for (size_t i = 0; i < r.complete_lines; ++i)
            at = expected_output.find('\n', at) + 1;
        EXPECT_EQ(run.out, expected_output.substr(0, at));
        EXPECT_EQ(run.err, "\nraised STORAGE_ERROR : heap exhausted\n");
        EXPECT_EQ(run.err.size(), 39u);
        EXPECT_EQ(run.exit_code, 1);
    }
}

// The report goes out one character at a time with fputc on standard error,
// and only after the shut-down has ended the unfinished line.
TEST(RefusedWrite, ReportIsWrittenCharacterByCharacterAfterTheShutDown) {
    run_result run;
    const std::vector<std::string> calls =
        calls_made(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=5"}}, run);
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[4], "fwrite stdout 11 1 [         37] refused");
    EXPECT_EQ(calls[5], "fputc stdout [\\n] ok");
    std::vector<std::string> expected(calls.begin(), calls.begin() + 6);
    for (const char c : run.err)
        expected.push_back(c == '\n' ? "fputc stderr [\\n] ok"
                                     : "fputc stderr [" + std::string(1, c) + "] ok");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(run.err, report(device_error, whole_write_location()));
}

TEST(RefusedWrite, LocationsNameTwoDifferentChecks) {
    const std::string& whole = whole_write_location();
    const std::string& line_end = line_end_location();
    const std::regex form("[a-z_]+\\.cpp:[0-9]+");
    EXPECT_TRUE(std::regex_match(whole, form)) << whole;
    EXPECT_TRUE(std::regex_match(line_end, form)) << line_end;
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

struct refusal {
    size_t write;  // 1-based, of the thirteen
    bool persistent;
};

void PrintTo(const refusal& r, std::ostream* os) {
    *os << "write " << r.write << (r.persistent ? " refused from then on" : " refused once");
}

class RefusedWrite : public testing::TestWithParam<refusal> {};

TEST_P(RefusedWrite, LosesNothingAndReportsOnce) {
    const refusal r = GetParam();
    const expected_write& refused = expected_writes[r.write - 1];
    std::vector<std::string> env{"QUABEL_SEAM_FAIL_WRITE=" + std::to_string(r.write)};
    if (r.persistent)
        env.emplace_back("QUABEL_SEAM_PERSIST=1");
    const run_result run = run_seamed(env);

    const std::string before = first_writes(r.write - 1);
    const std::string location =
        std::string(refused.function) == "fputc" ? line_end_location() : whole_write_location();
    if (!refused.starts_mid_line) {
        // Every line before is complete; the shut-down writes nothing.
        EXPECT_EQ(run.out, before);
        EXPECT_EQ(run.err, report(device_error, location));
    } else if (!r.persistent) {
        // The shut-down ends the unfinished line.
        EXPECT_EQ(run.out, before + "\n");
        EXPECT_EQ(run.err, report(device_error, location));
    } else {
        // The shut-down's line end is refused too, and its failure is the
        // only one reported.
        EXPECT_EQ(run.out, before);
        EXPECT_EQ(run.err, report("PROGRAM_ERROR", line_end_location()));
    }
    EXPECT_EQ(run.exit_code, 1);
}

std::vector<refusal> every_refusal() {
    std::vector<refusal> all;
    for (size_t w = 1; w <= expected_writes.size(); ++w)
        for (bool persistent : {false, true})
            all.emplace_back(refusal{w, persistent});
    return all;
}

INSTANTIATE_TEST_SUITE_P(EachOfTheThirteenWrites, RefusedWrite, testing::ValuesIn(every_refusal()),
                         [](const testing::TestParamInfo<refusal>& info) {
                             return "write" + std::to_string(info.param.write) +
                                    (info.param.persistent ? "_from_then_on" : "_once");
                         });

}  // namespace
