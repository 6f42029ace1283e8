// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The form of a location message, "text_file.cpp:32": a source file's base
// name, of lower-case letters and underscores, then ".cpp:" and a line
// number; and of a report that carries one.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

inline bool is_location(const std::string& text) {
    const std::size_t suffix = text.find(".cpp:");
    if (suffix == std::string::npos || suffix == 0)
        return false;
    const std::string name = text.substr(0, suffix);
    const std::string line = text.substr(suffix + 5);
    return std::ranges::all_of(
               name, [](char c) { return std::islower(static_cast<unsigned char>(c)) || c == '_'; }) &&
           !line.empty() &&
           std::ranges::all_of(line, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Whether err is exactly one report of the named error, whose message is a
// location.
inline bool is_report_with_location(const std::string& err, const std::string& name) {
    const std::string head = "\nraised " + name + " : ";
    return err.size() > head.size() && err.starts_with(head) && err.ends_with("\n") &&
           is_location(err.substr(head.size(), err.size() - head.size() - 1));
}
