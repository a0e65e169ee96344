# The programs that start ship lean: their debug information goes into "<program>.debug"
# beside them, which the stripped program names in its .gnu_debuglink section, so debuggers
# and symbolisers that follow the link still find the names.

# glas_split_debug(<target>...): after each link, the debug information of the program is
# copied into its .debug file and the program is stripped of it.
function(glas_split_debug)
  if(NOT WIN32 OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  foreach(target ${ARGN})
    add_custom_command(
      TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
              $<TARGET_FILE_NAME:${target}>
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
      COMMENT "Debug information of ${target} into its .debug file"
      VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.debug)
  endforeach()
endfunction()

# glas_lean_binary_test(<target> <symbol>): checks that the program carries no debug
# sections, names its .debug file, and that the symbol's address still resolves to its name
# through that file.
function(glas_lean_binary_test target symbol)
  if(NOT WIN32 OR NOT CMAKE_OBJCOPY OR NOT CMAKE_NM OR NOT CMAKE_ADDR2LINE)
    return()
  endif()
  find_program(GLAS_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
  add_test(NAME lean_binary_${target}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DSYMBOL=${symbol} -DOBJDUMP=${GLAS_OBJDUMP}
                   -DNM=${CMAKE_NM} -DADDR2LINE=${CMAKE_ADDR2LINE} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLeanBinary.cmake)
endfunction()
