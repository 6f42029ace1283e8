// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The main procedure: a list of 37 and 27 is built and written, 4 is appended
// behind the tail found by the first walk, and the three-cell list is written.
#include "frame/main_procedure.h"

#include "demo/cell.h"
#include "frame/text_file.h"

void quabel() {
    cell* head = nullptr;
    cell* newest = nullptr;
    cell* cursor = nullptr;
    cell* tail = nullptr;

    write_line(standard_out, "This program will create a cell with value 37 and");
    write_line(standard_out, "link it to another cell with value 27. It will then");
    write_line(standard_out, "put a cell with value 4 at the end.");

    newest = create_cell();
    newest->value = 37;
    head = newest;

    newest = create_cell();
    newest->value = 27;
    head->next = newest;

    write_text(standard_out, " Here's the two element list ");
    for (cursor = head; cursor != nullptr; cursor = cursor->next) {
        write_int_field(standard_out, cursor->value);
        tail = cursor;
    }
    end_line(standard_out);

    newest = create_cell();
    newest->value = 4;
    // The first walk visited both cells, so tail is the one holding 27.
    // cppcheck-suppress nullPointer
    tail->next = newest;

    write_text(standard_out, " Here's the list with the newest cell at the end ");
    cursor = head;
    write_int_field(standard_out, cursor->value);
    while (cursor->next != nullptr) {
        cursor = cursor->next;
        write_int_field(standard_out, cursor->value);
    }
    end_line(standard_out);

    write_line(standard_out, "This program has ended successfully.");
}
