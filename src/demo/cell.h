// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The cell: one element of a singly linked list of integers on the heap.
#pragma once

#include <cstdint>

struct cell {
    std::int32_t value;
    cell* next;  // the following cell; null in the last one
};

// Creates a cell on the heap with an empty next; its value is for the caller
// to set. Cells are never released. An exhausted heap is a STORAGE_ERROR.
cell* create_cell();
