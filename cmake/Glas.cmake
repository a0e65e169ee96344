# Helpers shared by every folder of the project.

# Warnings, the Windows-1252 execution character set and the include root.
function(glas_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -finput-charset=UTF-8>)
  # clang knows no execution character set but UTF-8: the fuzz build keeps its literals in
  # UTF-8, which changes texts, not the paths that parse outside input.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=CP1252>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(WIN32)
    target_compile_definitions(${target} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
                                                _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

# glas_library(<name> PORTABLE <sources...> WINDOWS <sources...> DEPS <targets...>
#              WINLIBS <system libraries...>)
# One library per folder. PORTABLE sources include no Windows header and are built in
# both builds; WINDOWS sources only for the Windows target. In the portable-only build a
# folder with no portable sources makes no target.
function(glas_library name)
  cmake_parse_arguments(ARG "" "" "PORTABLE;WINDOWS;DEPS;WINLIBS" ${ARGN})
  set(sources ${ARG_PORTABLE})
  if(NOT GLAS_PORTABLE_ONLY)
    list(APPEND sources ${ARG_WINDOWS})
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  glas_options(${name})
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  if(WIN32 AND ARG_WINLIBS)
    target_link_libraries(${name} PUBLIC ${ARG_WINLIBS})
  endif()
endfunction()

# glas_resources(<target> <script>)
# Links the executable's resource script (which includes the scripts of the libraries it
# uses) as an object: resources in a static library would be dropped by the linker.
function(glas_resources target script)
  if(WIN32)
    target_sources(${target} PRIVATE ${script})
  endif()
endfunction()

# glas_test(<name> SOURCES <sources...> LIBS <targets...> [MAIN <test main target>]
#           [PORTABLE] [WINDOWS_ONLY])
# One test executable; PORTABLE tests also run in the native sanitizer build. CTest runs
# Windows executables under Wine through the toolchain's emulator.
function(glas_test name)
  cmake_parse_arguments(ARG "PORTABLE" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(GLAS_PORTABLE_ONLY AND NOT ARG_PORTABLE)
    return()
  endif()
  if(NOT ARG_MAIN)
    set(ARG_MAIN glas_testmain_rtl)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  glas_options(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN} GTest::gmock GTest::gtest)
  # Wine shows the Linux root as drive Z:.
  if(WIN32)
    set(data_dir "Z:${PROJECT_SOURCE_DIR}/tests/data")
  else()
    set(data_dir "${PROJECT_SOURCE_DIR}/tests/data")
  endif()
  target_compile_definitions(${name} PRIVATE GLAS_TEST_DATA_DIR="${data_dir}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "GLAS_BUILD_DIR=${CMAKE_BINARY_DIR};GLAS_GTEST=1")
  # Tests with windows share one display: focus and activation are the desktop's, so they
  # take turns.
  if(ARG_MAIN STREQUAL "glas_testmain_vcl")
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK glas_desktop)
  endif()
endfunction()
