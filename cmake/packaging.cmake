# What `cmake --install` lays out, and the packages CPack makes of it: a Debian package on
# Linux (cpack -G DEB), a ZIP on Windows. The layout (CMakeLists.txt) is the same on both:
#   bin/                         tamo_match, tamo_view, tamo_decide
#   lib/tamo_agent/<edition>/    tamo_agent, the homing and the chase edition
#   lib/tamo_agent/tamo_warden   the keeper of a kept sandbox (Linux), started by tamo_match
#   share/doc/tamo-agent/        README.md and docs/, the scaling recipes among them
install(TARGETS tamo_match tamo_view tamo_decide RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(edition homing chase)
  install(TARGETS tamo_agent_${edition}
          RUNTIME DESTINATION ${TAMO_EDITIONS_INSTALL_DIR}/${edition})
endforeach()
if(NOT WIN32)
  install(TARGETS tamo_warden RUNTIME DESTINATION ${TAMO_EDITIONS_INSTALL_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The recipes' scripts keep their execute bits.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        USE_SOURCE_PERMISSIONS)

set(CPACK_PACKAGE_NAME tamo-agent)
set(CPACK_PACKAGE_VENDOR "tamo_agent")
set(TAMO_PACKAGE_CONTACT "tamo_agent developers <bots@tamo-agent.dev>"
    CACHE STRING "the packages' maintainer, as Debian wants it: NAME <EMAIL>")
set(CPACK_PACKAGE_CONTACT "${TAMO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Game agent for a three-a-side team game, with a local match host and tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # The libraries the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # bubblewrap is the agents' sandbox (tamo_match --sandbox); GNU parallel and Slurm run the
  # scaling recipes.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bubblewrap")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, slurm-client")
endif()
include(CPack)
