# The folder the sanitized end-to-end suite writes its sanitizer reports to (one file for each
# process that reported):
#   cmake -DREPORTS=<folder> -DACTION=clear -P sanitizer_reports.cmake   empties it before the suite
#   cmake -DREPORTS=<folder> -DACTION=check -P sanitizer_reports.cmake   fails, showing each report, if any
if(ACTION STREQUAL "clear")
  file(REMOVE_RECURSE "${REPORTS}")
  file(MAKE_DIRECTORY "${REPORTS}")
elseif(ACTION STREQUAL "check")
  if(NOT IS_DIRECTORY "${REPORTS}")
    message(FATAL_ERROR "${REPORTS} is missing: the suite did not run with its report folder")
  endif()
  file(GLOB reports "${REPORTS}/*")
  foreach(report IN LISTS reports)
    file(READ "${report}" text)
    message("--- ${report}\n${text}")
  endforeach()
  list(LENGTH reports count)
  if(count GREATER 0)
    message(FATAL_ERROR "${count} sanitizer report(s) from the end-to-end suite")
  endif()
else()
  message(FATAL_ERROR "ACTION is clear or check")
endif()
