# Checks for test scripts (cmake -P): each failed check is remembered, and
# the report prints them all before failing, so one run shows every fault.
#
#   nfcinit_expect("<what is wrong>" <condition>...)
#     Records the text when the if() condition is false.
#   nfcinit_fail("<what is wrong>")
#     Records the text.
#   nfcinit_report("<subject>" ["<message on success>"])
#     Fails with every recorded text, under <subject>; else prints the message.
include_guard(GLOBAL)
cmake_minimum_required(VERSION 3.25)

function(nfcinit_fail what)
  set_property(GLOBAL APPEND PROPERTY NFCINIT_FAILURES "${what}")
endfunction()

function(nfcinit_expect what)
  if(NOT (${ARGN}))
    nfcinit_fail("${what}")
  endif()
endfunction()

function(nfcinit_report subject)
  get_property(failures GLOBAL PROPERTY NFCINIT_FAILURES)
  if(failures)
    list(LENGTH failures count)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "${subject}: ${count} check(s) failed:\n  ${text}")
  endif()
  if(ARGC GREATER 1)
    message("${ARGV1}")
  endif()
endfunction()
