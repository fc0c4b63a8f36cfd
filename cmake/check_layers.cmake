# The layers' boundaries, checked at every build: each folder may include only the folders
# (or single headers) listed for it, so a lower layer that reaches into a higher one fails
# to build. Run as: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
#
# folder | what its files may include ("dir/" is a folder, anything else one header)
set(layers
  "link|link/ platform/"
  "nav|link/ nav/"
  "tactics|link/ tactics/ nav/waypoint.h nav/search_constants.h"
  "platform|platform/"
  "text|text/"
  "json|json/ link/ text/"
  "explain|explain/ json/ link/ nav/ tactics/ text/ platform/file.h"
  "host/game|host/game/ link/"
  "host/match|host/match/ host/game/ host/stats/ json/ link/ tactics/ explain/ platform/ text/"
  "host/results|host/results/ host/match/ host/game/ host/stats/ json/ link/ text/ platform/file.h"
  "host/stats|host/stats/"
  "host/event|host/event/ host/results/ host/stats/ host/match/think_report.h json/ link/ tactics/ text/"
  "host/run|host/run/ host/event/ host/results/ host/stats/ host/match/ host/game/ link/ tactics/ explain/ viewer/ platform/seat.h platform/process.h text/ platform/file.h"
  "viewer|viewer/ explain/ json/ link/ tactics/ platform/file.h"
  "apps/agent|link/ tactics/"
  "apps/command_line|apps/command_line/"
  "apps/decide|apps/decide/ apps/command_line/ explain/ json/ link/ nav/waypoint.h nav/search_constants.h tactics/ platform/ text/"
  "apps/view|apps/view/ apps/command_line/ viewer/ explain/ json/ link/ tactics/ nav/waypoint.h nav/search_constants.h text/ platform/file.h"
  "apps/match|apps/match/ apps/command_line/ host/run/ host/event/ host/results/ host/stats/ host/match/ host/game/ link/ tactics/ platform/ text/")

set(problems "")
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(entry IN LISTS allowed)
        string(FIND "${included}" "${entry}" at)
        if(at EQUAL 0 AND (entry MATCHES "/$" OR included STREQUAL entry))
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        string(APPEND problems "  ${where} includes ${included}, which ${folder}/ may not see\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "layer boundaries crossed:\n${problems}")
endif()
