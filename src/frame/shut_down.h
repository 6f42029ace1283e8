// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The frame's once-only shut-down.
#pragma once

// Ends the unfinished line of standard error, then of standard output, with
// a line end each; standard input's record, which nothing writes, needs
// nothing. The platform's streams stay open and are not flushed. Only the
// first call does anything; a refused line end is raised as PROGRAM_ERROR.
void shut_down();
