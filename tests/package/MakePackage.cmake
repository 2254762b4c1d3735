# Makes the package afresh into FOLDER, so that no older package is ever checked.
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DFOLDER=... -P MakePackage.cmake
file(REMOVE_RECURSE ${FOLDER})
# Made by a packager of the test's own, as DEBFULLNAME and DEBEMAIL name one.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEBFULLNAME=Tessvale Test Packager"
                        DEBEMAIL=packager@example.org ${CPACK} --config ${CONFIG} -B ${FOLDER}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
