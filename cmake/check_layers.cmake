# The layers' boundaries, checked at every build: each folder may include only the folders
# (or single headers) listed for it, so a lower layer that reaches into a higher one fails
# to build; and each entry must be used, so that the table stays the map of what depends on
# what. Run as: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# folder | what its files may include ("dir/" is a folder, anything else one header)
set(layers
  "link|link/ platform/"
  "nav|link/ nav/"
  "tactics|link/ tactics/ nav/waypoint.h"
  "platform|platform/"
  "text|text/"
  "json|json/ text/"
  "explain|explain/ json/ link/ nav/ tactics/ platform/file.h platform/path.h"
  "host/game|host/game/ link/"
  "host/match|host/match/ host/game/ host/stats/ json/ link/ tactics/ explain/ platform/ text/"
  "host/results|host/results/ host/match/ host/stats/ json/ text/ platform/file.h platform/path.h"
  "host/stats|host/stats/"
  "host/event|host/event/ host/results/ host/stats/ host/match/think_report.h json/ tactics/ text/"
  "host/run|host/run/ host/event/ host/results/ host/stats/ host/match/ explain/ viewer/ platform/process.h text/ platform/file.h platform/path.h"
  "viewer|viewer/ json/ platform/file.h"
  "apps/agent|link/ tactics/ platform/arguments.h"
  "apps/command_line|apps/command_line/"
  "apps/seat_options|apps/seat_options/ apps/command_line/ host/match/seat_host.h platform/seat.h"
  "apps/decide|apps/decide/ apps/command_line/ explain/ json/ link/ tactics/ platform/ host/match/seat_host.h host/match/summary.h text/terminal_text.h apps/seat_options/seat_options.h"
  "apps/view|apps/view/ apps/command_line/ viewer/ explain/ text/ platform/file.h platform/arguments.h platform/path.h"
  "apps/match|apps/match/ apps/command_line/ host/run/ host/results/ host/match/ platform/ text/terminal_text.h apps/seat_options/seat_options.h")

cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(problems "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  set(used "")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(entry IN LISTS allowed)
        string(FIND "${included}" "${entry}" at)
        if(at EQUAL 0 AND (entry MATCHES "/$" OR included STREQUAL entry))
          set(ok TRUE)
          list(APPEND used "${entry}")
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        string(APPEND problems "  ${where} includes ${included}, which ${folder}/ may not see\n")
      endif()
    endforeach()
  endforeach()
  foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST used)
      string(APPEND problems "  ${folder}/ may see ${entry}, which none of its files includes\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "the layers' table and the includes disagree:\n${problems}")
endif()
