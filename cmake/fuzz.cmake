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

# clang keeps the sanitizer runtimes in executables only, so a shared library of a fuzz build has
# their symbols undefined and may not be linked with --no-undefined: "-z undefs", added after
# every directory is read, lets such libraries link (the program that loads them brings the
# runtimes), and a whole FUZZ=ON build goes through.
if(FUZZ)
  function(_fuzz_allow_undefined_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        target_link_options(${t} PRIVATE -Wl,-z,undefs)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(d IN LISTS subdirs)
      _fuzz_allow_undefined_in(${d})
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _fuzz_allow_undefined_in ${CMAKE_SOURCE_DIR})
endif()
