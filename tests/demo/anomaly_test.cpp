// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Anomalies in the demonstration: injected through the seamed build (every
// cell creation refused; the refused-write table, every write to standard
// output refused once and from then on, with nothing or part of it taken),
// and made by real platforms on the shipped program (a file-size limit at
// every byte, a full disk). Nothing written may be lost or garbled, a line
// left unfinished is ended wherever the platform still takes its line end,
// and exactly one report must come out.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "../support/check_locations.h"
#include "../support/report_form.h"
#include "../support/run.h"
#include "expected_output.h"

namespace {

const std::string device_error = "QUABEL.TEXT_FILES.DEVICE_ERROR";

run_result run_seamed(std::vector<std::string> env) {
    return run_program(QUABEL_SEAMED_EXE, {.env = std::move(env)});
}

const std::string heap_exhausted_report = report_of("STORAGE_ERROR", "heap exhausted");

// Each allocation refused in turn, until the run completes: standard output
// holds what the normal run had written when it made that allocation, whole
// lines only, since no cell is created while a line is unfinished; the
// shut-down adds nothing.
TEST(HeapExhausted, AtEachAllocationInTurn) {
    run_result normal;
    const std::vector<std::string> normal_calls =
        calls_to(calls_made(QUABEL_SEAMED_EXE, {}, normal), {"fwrite", "fputc", "malloc"});
    // The writes to standard output made before each allocation; a run-time
    // library's own, after the last write (a coverage profile's), end nothing.
    std::vector<size_t> writes_before;
    size_t writes = 0;
    for (const std::string& call : normal_calls) {
        if (call.starts_with("malloc "))
            writes_before.push_back(writes);
        else if (call.find(" stdout ") != std::string::npos)
            ++writes;
    }
    while (!writes_before.empty() && writes_before.back() == writes)
        writes_before.pop_back();
    ASSERT_FALSE(writes_before.empty()) << "the normal run made no allocation";

    for (size_t n = 1;; ++n) {
        const run_result run = run_seamed({"QUABEL_SEAM_FAIL_ALLOC=" + std::to_string(n)});
        if (run.exit_code == 0 && run.out == expected_output) {
            EXPECT_EQ(n - 1, writes_before.size()) << "refusals that ended the run, against allocations made";
            break;
        }
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_LE(n, writes_before.size())
            << "a refused allocation the normal run did not make ended the run";
        const std::string before = first_writes(writes_before[n - 1]);
        EXPECT_EQ(run.out, before);
        EXPECT_TRUE(before.empty() || before.back() == '\n') << "a cell created while a line was unfinished";
        EXPECT_EQ(run.err, heap_exhausted_report);
        EXPECT_EQ(run.exit_code, 1);
    }
}

struct refusal {
    size_t write;  // 1-based, of the expected writes
    size_t taken;  // characters the platform takes before it refuses the rest
    bool persistent;
};

void PrintTo(const refusal& r, std::ostream* os) {
    *os << "write " << r.write << ", " << r.taken << " taken,"
        << (r.persistent ? " refused from then on" : " refused once");
}

class RefusedWrite : public testing::TestWithParam<refusal> {};

TEST_P(RefusedWrite, LosesNothingReportsOnce) {
    const refusal r = GetParam();
    const expected_write& refused = expected_writes[r.write - 1];
    std::vector<std::string> env{"QUABEL_SEAM_FAIL_WRITE=" + std::to_string(r.write),
                                 "QUABEL_SEAM_TAKE=" + std::to_string(r.taken)};
    if (r.persistent)
        env.emplace_back("QUABEL_SEAM_PERSIST=1");
    const run_result run = run_seamed(env);

    // What reached standard output: the writes before, and what was taken of
    // the refused one. Where that leaves a line unfinished, the shut-down
    // ends it.
    const std::string before = first_writes(r.write - 1) + refused.bytes.substr(0, r.taken);
    const bool unfinished = refused.starts_mid_line || r.taken > 0;
    const std::string location =
        std::string(refused.function) == "fputc" ? line_end_location() : whole_write_location();
    if (!unfinished) {
        // Every line before is complete; the shut-down writes nothing.
        EXPECT_EQ(run.out, before);
        EXPECT_EQ(run.err, report_of(device_error, location));
    } else if (!r.persistent) {
        // The shut-down ends the unfinished line.
        EXPECT_EQ(run.out, before + "\n");
        EXPECT_EQ(run.err, report_of(device_error, location));
    } else {
        // The shut-down's line end is refused too, and its failure is the
        // only one reported.
        EXPECT_EQ(run.out, before);
        EXPECT_EQ(run.err, report_of("PROGRAM_ERROR", line_end_location()));
    }
    EXPECT_EQ(run.exit_code, 1);
}

// Each write refused with nothing taken; each whole write also refused after
// taking its first character, and after taking all but its last.
std::vector<refusal> every_refusal() {
    std::vector<refusal> all;
    for (size_t w = 1; w <= expected_writes.size(); ++w) {
        std::vector<size_t> parts{0};
        if (std::string(expected_writes[w - 1].function) == "fwrite")
            parts.insert(parts.end(), {1, expected_writes[w - 1].bytes.size() - 1});
        for (const size_t taken : parts)
            for (const bool persistent : {false, true})
                all.emplace_back(refusal{.write = w, .taken = taken, .persistent = persistent});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Each, RefusedWrite, testing::ValuesIn(every_refusal()),
                         [](const testing::TestParamInfo<refusal>& info) {
                             const refusal& r = info.param;
                             return "write" + std::to_string(r.write) +
                                    (r.taken > 0 ? "_took" + std::to_string(r.taken) : std::string()) +
                                    (r.persistent ? "_from_then_on" : "_once");
                         });

// A platform that takes the first n characters of the output and refuses the
// rest. A cut at the end of a line leaves nothing unfinished: the refused
// write is reported. A cut inside a line leaves it unfinished, and the
// shut-down's line end is refused too: its failure is the one reported.
run_result expected_outcome_of_cut(size_t n) {
    if (n == expected_output.size())
        return {.out = expected_output, .err = "", .exit_code = 0};
    const bool on_line_boundary = n == 0 || expected_output[n - 1] == '\n';
    return {.out = expected_output.substr(0, n),
            .err = on_line_boundary ? report_of(device_error, whole_write_location())
                                    : report_of("PROGRAM_ERROR", line_end_location()),
            .exit_code = 1};
}

// One line that says how a run cut at n ended, for comparison whole.
std::string outcome(size_t n, const run_result& run) {
    return "cut at " + std::to_string(n) + ": exit " + std::to_string(run.exit_code) + ", signal " +
           std::to_string(run.signal) + ", out [" + escaped(run.out) + "], err [" + escaped(run.err) + "]\n";
}

// Every byte position of the output as the file-size limit, with SIGXFSZ at
// its default action: the program must turn the signal into a refused write.
// Standard error goes to a pipe, to which no file-size limit applies.
TEST(CutOutput, FileSizeLimitAtEveryByte) {
#ifdef QUABEL_COVERAGE
    GTEST_SKIP() << "the coverage run-time writes its profile as the process ends, under the same limit";
#endif
    std::string seen;
    std::string wanted;
    for (size_t n = 0; n <= expected_output.size(); ++n) {
        seen += outcome(n, run_program(QUABEL_EXE, {.err = sink::pipe, .file_size_limit = n}));
        wanted += outcome(n, expected_outcome_of_cut(n));
    }
    EXPECT_EQ(seen, wanted);
}

// The cuts the full-disk test makes: nothing free, one byte, the end of the
// first line, halfway through the second, all but the last byte.
std::vector<size_t> full_disk_cuts() {
    const size_t first_line = expected_output.find('\n') + 1;
    const size_t second_line = expected_output.find('\n', first_line) + 1;
    return {0, 1, first_line, (first_line + second_line) / 2, expected_output.size() - 1};
}

// A tmpfs of one page in a private mount namespace, filled but for n bytes;
// standard output is appended to the filling file. Gives the outcome of each
// run, or "skip: " and the reason where the machine allows no such mount.
std::string runs_on_a_full_disk() {
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no private mount namespace (unshare: ") + std::strerror(errno) + ")";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: mounts cannot be made private: ") + std::strerror(errno) +
               (errno == EINVAL ? " (the root is no mount point, as in a chroot)" : "");
    char dir[] = "/tmp/quabel-disk-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return "skip: no temporary folder";
    std::string text;
    // The kernel's page, which a tmpfs holds at least: 64 KiB on POWER's
    // Debian kernel, where a tmpfs of 4 KiB would hold 60 KiB more.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const std::string size = "size=" + std::to_string(page);
    if (mount("quabel-disk", dir, "tmpfs", 0, size.c_str()) != 0) {
        text = std::string("skip: tmpfs cannot be mounted: ") + std::strerror(errno);
    } else {
        const std::string file = std::string(dir) + "/out";
        for (const size_t n : full_disk_cuts()) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(page - n, '#');
            text += outcome(n, run_program(QUABEL_EXE, {.out = sink::file_end, .file = file}));
        }
        (void)umount(dir);
    }
    (void)rmdir(dir);
    return text;
}

TEST(CutOutput, FullDisk) {
    const std::string seen = in_child(runs_on_a_full_disk);
    if (seen.starts_with("skip: "))
        GTEST_SKIP() << seen.substr(6);
    std::string wanted;
    for (const size_t n : full_disk_cuts())
        wanted += outcome(n, expected_outcome_of_cut(n));
    EXPECT_EQ(seen, wanted);
}

}  // namespace
