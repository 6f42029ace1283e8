// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The main procedure: builds a list of three cells and writes it out.
#pragma once

// Writes the six lines of the demonstration to standard output.
void quabel();
