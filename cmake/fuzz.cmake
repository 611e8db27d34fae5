# add_fuzzer(NAME SOURCES a.cpp ... LIBS lib ...): a libFuzzer executable, made only with FUZZ=ON.
# Its seed corpus lives in testdata/fuzz/NAME/; scripts/fuzz NAME [SECONDS] builds and runs it.
function(add_fuzzer name)
  if(NOT FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
