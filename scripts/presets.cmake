# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The presets as CMakePresets.json gives them, read as JSON: what the
# scripts know of the presets comes from the file itself, not from the
# words that cmake prints of them, which change between its versions.
# Prints a line for each preset of the kind asked for that is not hidden,
# its fields separated by tabs: for a configure preset, its name, its
# toolchain file and its QUABEL_MUSL_TOOLCHAIN, each as it inherits them
# ("-" where it has none), with ${sourceDir} and ${presetName} put in; for
# a build or test preset, its name and its configure preset.
# Usage: cmake -DKIND=configure|build|test -P scripts/presets.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(READ ${source_dir}/CMakePresets.json presets)
if(NOT KIND MATCHES "^(configure|build|test)$")
  message(FATAL_ERROR "presets: KIND is to be configure, build or test, not [${KIND}]")
endif()
set(kind ${KIND}Presets)
string(JSON count ERROR_VARIABLE missing LENGTH "${presets}" ${kind})
if(missing)
  message(FATAL_ERROR "presets: CMakePresets.json has no ${kind}: ${missing}")
endif()

# Each preset's index, by its name.
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" ${kind} ${index} name)
  set(index_${name} ${index})
endforeach()

# A member of a preset, as the preset has it or inherits it, first parent
# first; the path below the preset comes after the variable's name. Empty
# where no preset on the way has it.
function(preset_member variable name)
  if(NOT DEFINED index_${name})
    message(FATAL_ERROR "presets: ${kind} ${name} is inherited, and there is no such preset")
  endif()
  string(JSON value ERROR_VARIABLE missing GET "${presets}" ${kind} ${index_${name}} ${ARGN})
  if(missing)
    set(value "")
    string(JSON parents ERROR_VARIABLE none GET "${presets}" ${kind} ${index_${name}} inherits)
    if(NOT none)
      string(JSON type TYPE "${presets}" ${kind} ${index_${name}} inherits)
      if(type STREQUAL "ARRAY")
        string(JSON length LENGTH "${parents}")
        set(names "")
        if(length GREATER 0)
          math(EXPR end "${length} - 1")
          foreach(at RANGE ${end})
            string(JSON parent GET "${parents}" ${at})
            list(APPEND names ${parent})
          endforeach()
        endif()
      else()
        set(names ${parents})
      endif()
      foreach(parent IN LISTS names)
        preset_member(value ${parent} ${ARGN})
        if(NOT value STREQUAL "")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# A cache variable's value: a string, or an object with a value.
function(cache_variable variable name cache)
  preset_member(value ${name} cacheVariables ${cache})
  if(value MATCHES "^{")
    string(JSON value GET "${value}" value)
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# A field of a line: "-" where empty, the presets' macros put in.
function(append_field out value)
  if(value STREQUAL "")
    set(value -)
  endif()
  string(REPLACE "\${sourceDir}" "${source_dir}" value "${value}")
  string(REPLACE "\${presetName}" "${name}" value "${value}")
  set(${out} "${${out}}\t${value}" PARENT_SCOPE)
endfunction()

set(lines "")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" ${kind} ${index} name)
  string(JSON hidden ERROR_VARIABLE shown GET "${presets}" ${kind} ${index} hidden)
  if(NOT shown AND hidden)
    continue()
  endif()
  set(line ${name})
  if(KIND STREQUAL "configure")
    preset_member(toolchain ${name} toolchainFile)
    if(toolchain STREQUAL "")
      cache_variable(toolchain ${name} CMAKE_TOOLCHAIN_FILE)
    endif()
    cache_variable(musl ${name} QUABEL_MUSL_TOOLCHAIN)
    append_field(line "${toolchain}")
    append_field(line "${musl}")
  else()
    preset_member(configure ${name} configurePreset)
    append_field(line "${configure}")
  endif()
  string(APPEND lines "${line}\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
