# Link-time and profile-guided optimisation, off in every preset: measured on the route
# search and the agents' turns, neither made them faster (docs/performance.md). They stay as
# options so that a new compiler or new code can be measured again. Neither may change a
# result: -ffp-contract=off holds at the link step too, where LTO compiles the code again.
option(TAMO_LTO "Link-time optimisation" OFF)
set(TAMO_PGO OFF CACHE STRING
    "Profile-guided optimisation: OFF, GENERATE (instrumented, writes profiles) or USE")
set_property(CACHE TAMO_PGO PROPERTY STRINGS OFF GENERATE USE)
set(TAMO_PROFILE_DIR "" CACHE PATH
    "The profiles' folder: read with TAMO_PGO=USE, written with TAMO_PGO=GENERATE")

if(TAMO_LTO)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)  # GoogleTest's own project too, in the cross build
  add_link_options(-ffp-contract=off)
  # The link step drops assembler options unless every object has the same: the AVX2 code's
  # unaligned spills on Windows (nav/CMakeLists.txt) must survive it.
  if(WIN32)
    add_compile_options(-Wa,-muse-unaligned-vector-move)
    add_link_options(-Wa,-muse-unaligned-vector-move)
  endif()
endif()

# Whatever links the instrumented code needs the profiling runtime.
if(TAMO_PGO STREQUAL "GENERATE")
  add_link_options(-fprofile-generate)
endif()

# The decision code, the only code that the profiles cover: what the agent runs every turn.
set(TAMO_PROFILED_TARGETS tamo_nav tamo_tactics)

# Called once the targets exist.
function(tamo_apply_profiles)
  if(TAMO_PGO STREQUAL "OFF")
    return()
  endif()
  if(NOT TAMO_PROFILE_DIR)
    message(FATAL_ERROR "TAMO_PGO=${TAMO_PGO} needs TAMO_PROFILE_DIR")
  endif()
  # A profile is named after its object's path inside the build folder. It still fits only
  # the checkout it was made in: GCC 12 checks each function against the absolute path of its
  # source, which -fprofile-prefix-map does not change (docs/performance.md).
  set(naming -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  if(TAMO_PGO STREQUAL "GENERATE")
    foreach(target ${TAMO_PROFILED_TARGETS})
      target_compile_options(${target} PRIVATE -fprofile-generate=${TAMO_PROFILE_DIR} ${naming}
                                               -fprofile-update=prefer-atomic)
    endforeach()
  elseif(TAMO_PGO STREQUAL "USE")
    # A profile older than the code is used where it still fits and ignored where it does
    # not, with warnings that stay warnings (GCC names no option for some of them, hence the
    # plain -Wno-error); a missing one is no warning at all. Code the training never ran is
    # optimised as usual, not for size.
    foreach(target ${TAMO_PROFILED_TARGETS})
      target_compile_options(${target} PRIVATE -fprofile-use=${TAMO_PROFILE_DIR} ${naming}
        -fprofile-partial-training -Wno-error -Wno-missing-profile)
    endforeach()
  else()
    message(FATAL_ERROR "TAMO_PGO must be OFF, GENERATE or USE, not ${TAMO_PGO}")
  endif()
endfunction()
