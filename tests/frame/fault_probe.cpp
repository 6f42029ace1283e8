// Test-only program: the real frame with a stand-in main procedure that
// writes part of a line and then faults as QUABEL_PROBE says.
#include <cstdlib>
#include <cstring>

#include "demo/quabel.h"
#include "frame/text_file.h"

namespace {

volatile int zero = 0;
volatile int dividend = 37;
int* volatile nowhere = nullptr;
volatile bool forever = true;

int descend(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!forever)
        return frame[0];
    return descend(depth + 1) + frame[0];
}

}  // namespace

void quabel() {
    const char* probe = std::getenv("QUABEL_PROBE");
    write_text(standard_out, "partial");
    if (probe == nullptr)
        return;
    if (std::strcmp(probe, "divide") == 0)
        zero = dividend / zero;
    if (std::strcmp(probe, "null") == 0)
        *nowhere = 1;
    if (std::strcmp(probe, "recurse") == 0)
        zero = descend(0);
    end_line(standard_out);
}
