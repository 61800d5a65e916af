# Helpers shared by the folder CMakeLists files.

include(${CMAKE_CURRENT_LIST_DIR}/LayerRanks.cmake)

# What a library may use of Qt, from none up: core (pixels, codecs, image operations, search
# engine: no Qt at all), gui (QtGui: drawing, picture routes) and widgets (QtWidgets).
set(PELORA_LIBRARY_KINDS core gui widgets)

# pelora_add_library(name LAYER folder KIND core|gui|widgets): the static library of one layer
# (a top-level folder of src/) and one Qt kind. pelora_check_libraries checks its links.
function(pelora_add_library name)
  cmake_parse_arguments(ARG "" "LAYER;KIND" "" ${ARGN})
  layer_rank("${ARG_LAYER}" rank)
  if(rank LESS 0 OR NOT ARG_KIND IN_LIST PELORA_LIBRARY_KINDS)
    message(FATAL_ERROR "${name}: no layer ${ARG_LAYER} or kind ${ARG_KIND}")
  endif()
  add_library(${name} STATIC)
  set_target_properties(${name} PROPERTIES PELORA_LAYER ${ARG_LAYER} PELORA_KIND ${ARG_KIND})
  set_property(GLOBAL APPEND PROPERTY PELORA_LIBRARIES ${name})
endfunction()

# The kind a link needs: a library of ours says it, Qt's modules are gui or widgets, anything
# else (libjpeg, the codecs, Little CMS) is core.
function(pelora_kind_of_link link out)
  set(kind core)
  if(TARGET ${link})
    get_target_property(own ${link} PELORA_KIND)
    if(own)
      set(kind ${own})
    endif()
  endif()
  if(link MATCHES "^Qt6::(Core|Gui)$")
    set(kind gui)
  elseif(link MATCHES "^Qt6::")
    set(kind widgets)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# Fails the configuration when a library links one of a higher rank, of another folder of its
# own rank, or of a kind above its own (a core library linking Qt, a gui library linking
# widgets). Called after every folder has added its libraries and links.
function(pelora_check_libraries)
  get_property(libraries GLOBAL PROPERTY PELORA_LIBRARIES)
  set(faults "")
  foreach(library IN LISTS libraries)
    get_target_property(layer ${library} PELORA_LAYER)
    get_target_property(kind ${library} PELORA_KIND)
    layer_rank(${layer} rank)
    list(FIND PELORA_LIBRARY_KINDS ${kind} kind_level)
    get_target_property(links ${library} LINK_LIBRARIES)
    get_target_property(interface_links ${library} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link)
        continue()
      endif()
      pelora_kind_of_link(${link} link_kind)
      list(FIND PELORA_LIBRARY_KINDS ${link_kind} link_kind_level)
      if(link_kind_level GREATER kind_level)
        string(APPEND faults "\n  ${library} (${kind}) links ${link} (${link_kind})")
      endif()
      if(TARGET ${link})
        get_target_property(link_layer ${link} PELORA_LAYER)
        if(link_layer AND NOT link_layer STREQUAL layer)
          layer_rank(${link_layer} link_rank)
          if(NOT link_rank LESS rank)
            string(APPEND faults "\n  ${library} (${layer}) links ${link} (${link_layer})")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Links against the layers (${PELORA_LAYER_RANKS}):${faults}")
  endif()
endfunction()

# pelora_add_gtest(NAME LIB lib SOURCES ... [LABELS ...]): one test executable, run by ctest.
function(pelora_add_gtest name)
  cmake_parse_arguments(ARG "" "LIB" "SOURCES;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIB} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PELORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  # The tests' own sources are most of the compiling (gtest and Qt headers) and little of the
  # running; the code they test is in the libraries, compiled as users get it. The sanitizer
  # tree compiles them at -O0, which halves their compile time there, and AddressSanitizer and
  # UBSan check them the same. Release compiles them at -O1, a quarter less than -O3, which
  # keeps gcc's flow warnings (maybe-uninitialized) on them.
  if(PELORA_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  endif()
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
  # The sanitizer pass of scripts/test builds and runs these labels (every test but the e2e
  # scripts, which drive the Release program under Xvfb).
  if(ARG_LABELS MATCHES "^(core|render|widget|window|cli)$")
    set_property(GLOBAL APPEND PROPERTY PELORA_SANITIZED_TESTS ${name})
  endif()
endfunction()
