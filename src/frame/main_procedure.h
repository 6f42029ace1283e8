// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The main procedure, which the process entry calls once between the
// start-up and the shut-down. The frame declares it; the program defines it
// (the demonstration's quabel), and each test probe defines its own in its
// place.
#pragma once

void quabel();
