# Makes the package afresh into FOLDER, so that no older package is ever checked.
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DFOLDER=... -P MakePackage.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
