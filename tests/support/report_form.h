// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The forms of a report, "\nraised NAME : MESSAGE\n" and "\nraised NAME\n"
// without a message, and of a location message, "text_file.cpp:LINE", as
// tests/support/report_form.txt gives them (the build reads it into
// report_form_text.h): a report of a name and a message, or of a name
// alone, a report's message, and whether a text is a location, or a report
// whose message is one.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "fixture_texts.h"

// The form with one placeholder given its text.
inline std::string with(std::string form, const std::string& placeholder, const std::string& text) {
    return form.replace(form.find(placeholder), placeholder.size(), text);
}

// What stands before and after a message in a report of the named error.
inline std::pair<std::string, std::string> around_message(const std::string& name) {
    const std::string form = with(report_form, "NAME", name);
    const std::string placeholder = "MESSAGE";
    const std::size_t at = form.find(placeholder);
    return {form.substr(0, at), form.substr(at + placeholder.size())};
}

inline std::string report_of(const std::string& name, const std::string& message) {
    return with(with(report_form, "NAME", name), "MESSAGE", message);
}

// The report of a failure whose message is empty.
inline std::string report_without_message(const std::string& name) {
    return with(bare_report_form, "NAME", name);
}

// The message of a report: what stands between the name's and the
// message's surroundings; nothing where there is none.
inline std::string message_of(const std::string& err) {
    const std::size_t name_at = report_form.find("NAME");
    const std::size_t message_at = report_form.find("MESSAGE");
    const std::string before = report_form.substr(name_at + 4, message_at - name_at - 4);
    const std::string after = report_form.substr(message_at + 7);
    const std::size_t at = err.find(before);
    if (at == std::string::npos || !err.ends_with(after) || err.size() < at + before.size() + after.size())
        return "";
    return err.substr(at + before.size(), err.size() - at - before.size() - after.size());
}

inline bool is_location(const std::string& text) {
    const std::string file = location_form.substr(0, location_form.find("LINE"));
    const std::string line = text.substr(std::min(file.size(), text.size()));
    return text.starts_with(file) && !line.empty() &&
           std::ranges::all_of(line, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Whether err is exactly one report of the named error, whose message is a
// location.
inline bool is_report_with_location(const std::string& err, const std::string& name) {
    const auto [head, tail] = around_message(name);
    return err.size() > head.size() + tail.size() && err.starts_with(head) && err.ends_with(tail) &&
           is_location(err.substr(head.size(), err.size() - head.size() - tail.size()));
}
