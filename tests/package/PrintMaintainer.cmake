# Prints the maintainer that SCRIPT (PackageMaintainer.cmake) chooses in this environment.
#   cmake -DCPACK_PACKAGE_CONTACT=... -DSCRIPT=.../PackageMaintainer.cmake -P PrintMaintainer.cmake
include(${SCRIPT})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
