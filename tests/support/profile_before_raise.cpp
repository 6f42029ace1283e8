// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Coverage builds only: linked with --wrap=raise, the program's raise comes
// here first and writes the coverage profile, which a process ended by a
// signal's default action would never write.

// The names are the linker's and the profile run-time's.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
int __llvm_profile_write_file();
int __real_raise(int signal);

int __wrap_raise(int signal) {
    (void)__llvm_profile_write_file();
    return __real_raise(signal);
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
