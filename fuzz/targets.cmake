# The fuzz targets and the library they link, shared by the fuzzing build
# (fuzz/CMakeLists.txt) and the replay of their checks in the test build
# (tests/fuzz_replay).

set(QUORLIN_FUZZ_TARGETS json_round_trip formula_tex formula_verify kernel_request function_evaluate audit_bundle
  caller_parts)

# The C interface compiled straight in with the shared checks, so one copy of
# the library serves both the exports and the internal checks. It is made
# once: in the fuzzing build the targets and the replay of their checks link
# the same copy.
function(quorlin_add_fuzz_support name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} STATIC
    ${QUORLIN_C_API_SOURCES}
    ${PROJECT_SOURCE_DIR}/fuzz/checks.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/result_checks.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/fuzz PRIVATE ${PROJECT_SOURCE_DIR}/c_api)
  target_link_libraries(${name} PUBLIC quorlin_core)
endfunction()
