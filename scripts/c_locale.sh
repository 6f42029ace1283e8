# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The words of the tools that a script reads, as they print them in the C
# locale, whatever the caller's language: LC_ALL, which comes before LANG,
# and no LANGUAGE, which gettext heeds in every locale but C (C.UTF-8
# included). Sourced; `c_locale UTF-8` where the script reads characters
# rather than bytes.
c_locale() {
  export LC_ALL=C${1:+.$1}
  unset LANGUAGE
}
