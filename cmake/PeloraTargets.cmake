# Helpers shared by the folder CMakeLists files.

# Fails the configuration when the Qt-free core would link Qt. Called after every folder has
# added its sources and links.
function(pelora_check_core_is_qt_free target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "Qt")
      message(FATAL_ERROR "${target} must not link Qt, but links ${lib}")
    endif()
  endforeach()
endfunction()

# pelora_add_gtest(NAME LIB lib SOURCES ... [LABELS ...]): one test executable, run by ctest.
function(pelora_add_gtest name)
  cmake_parse_arguments(ARG "" "LIB" "SOURCES;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIB} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PELORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(PELORA_SANITIZE)
    # Leaks that system libraries report are suppressed by name there, each with its reason;
    # a UB report shows where it happened.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp"
      "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "${env}")
  # The sanitizer pass of scripts/test builds and runs these labels only.
  if(ARG_LABELS MATCHES "^(core|render|widget)$")
    set_property(GLOBAL APPEND PROPERTY PELORA_SANITIZED_TESTS ${name})
  endif()
endfunction()
