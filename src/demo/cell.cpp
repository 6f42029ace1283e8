// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Creating cells on the heap.
#include "demo/cell.h"

#include <cstdlib>

#include "frame/failure.h"

cell* create_cell() {
    auto* created = static_cast<cell*>(std::malloc(sizeof(cell)));
    if (created == nullptr)
        raise_failure(named_error::STORAGE_ERROR, "heap exhausted");
    created->next = nullptr;
    return created;
}
