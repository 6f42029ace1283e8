// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The frame's once-only shut-down.
#pragma once

// Closes the text file records of standard error, standard output and
// standard input, in that order: an output file whose line is unfinished
// gets its line end. The platform's streams themselves stay open and are not
// flushed. Only the first call does anything; a refused line end is raised
// as PROGRAM_ERROR.
void shut_down();
