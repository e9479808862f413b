# Fails when a source file deviates from the checked-in .clang-format (run `make format`).
# Run as: cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P format_check.cmake
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
set(deviating "")
foreach(source IN LISTS sources)
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${source}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    list(APPEND deviating ${name})
  endif()
endforeach()
if(deviating)
  list(JOIN deviating "\n  " shown)
  message(FATAL_ERROR "files not in the project's format (make format):\n  ${shown}")
endif()
