// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The frame's once-only shut-down.
#pragma once

// Closes standard error, standard output and standard input, in that order,
// ending an unfinished line of an output file. Only the first call does
// anything; a refused line end is raised as PROGRAM_ERROR.
void shut_down();
