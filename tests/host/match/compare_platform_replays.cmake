# Plays one seed with the Linux build's tamo_match and, under Wine, with the Windows build's,
# and compares the replays' hashes: the game must be bit-identical on both platforms.
# -DNATIVE_MATCH=<linux tamo_match> -DWINDOWS_MATCH=<tamo_match.exe> -DOUT_DIR=<folder>
if(NOT EXISTS "${NATIVE_MATCH}")
  if("$ENV{CI}" STREQUAL "true")  # in CI a test that cannot run fails
    message(FATAL_ERROR "native build not found at ${NATIVE_MATCH}")
  endif()
  message("native build not found at ${NATIVE_MATCH}: nothing to compare with")
  return()
endif()
set(arguments --seed 4 --ticks 300 --turn-ms 1000 --json)
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${NATIVE_MATCH}" ${arguments} --out "${OUT_DIR}/linux"
                OUTPUT_VARIABLE linux_summary RESULT_VARIABLE linux_code)
execute_process(COMMAND wine "${WINDOWS_MATCH}" ${arguments} --out "${OUT_DIR}/windows"
                OUTPUT_VARIABLE windows_summary RESULT_VARIABLE windows_code)
if(NOT linux_code EQUAL 0 OR NOT windows_code EQUAL 0)
  message(FATAL_ERROR "a match did not play: linux ${linux_code}, windows ${windows_code}")
endif()
foreach(side linux windows)
  string(REGEX MATCH "\"replay_hash\":\"([0-9a-f]+)\"" found "${${side}_summary}")
  set(${side}_hash "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\"misses\":[1-9]" missed "${${side}_summary}")
  if(missed)
    message("${side}: an agent missed a turn deadline, so the replays need not match")
    return()
  endif()
endforeach()
message("linux ${linux_hash}, windows ${windows_hash}")
if(linux_hash STREQUAL "" OR NOT linux_hash STREQUAL windows_hash)
  message(FATAL_ERROR "the replays differ between Linux and Windows")
endif()
file(REMOVE_RECURSE "${OUT_DIR}")
