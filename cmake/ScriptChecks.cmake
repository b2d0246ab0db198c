# Checks for test scripts (cmake -P): each failed check is remembered, and
# the report prints them all before failing, so one run shows every fault.
#
#   nfcinit_expect("<what is wrong>" <condition>...)
#     Records the text when the if() condition is false.
#   nfcinit_fail("<what is wrong>")
#     Records the text.
#   nfcinit_report("<subject>" ["<message on success>"...] [DETAILS "<text>"])
#     Fails with every recorded text, under <subject>, and then the DETAILS
#     (what a checked program printed, say); else prints the message, its
#     parts joined.
include_guard(GLOBAL)
cmake_minimum_required(VERSION 3.25)

function(nfcinit_fail what)
  # A ';' in the text (a list, a program's output) stays part of this one.
  string(REPLACE ";" "\\;" what "${what}")
  set_property(GLOBAL APPEND PROPERTY NFCINIT_FAILURES "${what}")
endfunction()

function(nfcinit_expect what)
  if(NOT (${ARGN}))
    nfcinit_fail("${what}")
  endif()
endfunction()

function(nfcinit_report subject)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DETAILS" "")
  get_property(failures GLOBAL PROPERTY NFCINIT_FAILURES)
  if(failures)
    list(LENGTH failures count)
    list(JOIN failures "\n  " text)
    if(DEFINED arg_DETAILS)
      string(APPEND text "\n${arg_DETAILS}")
    endif()
    message(FATAL_ERROR "${subject}: ${count} check(s) failed:\n  ${text}")
  endif()
  if(DEFINED arg_UNPARSED_ARGUMENTS)
    list(JOIN arg_UNPARSED_ARGUMENTS "" success)
    message("${success}")
  endif()
endfunction()
