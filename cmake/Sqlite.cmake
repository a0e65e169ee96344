# SQLite from its public amalgamation (fetched by scripts/fetch-sqlite.sh), built for the
# target by our own build. The local database tables stand on it.
set(GLAS_SQLITE_DIR ${PROJECT_SOURCE_DIR}/third_party/sqlite)
if(NOT EXISTS ${GLAS_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite source missing: run scripts/fetch-sqlite.sh")
endif()
add_library(glas_sqlite3 STATIC ${GLAS_SQLITE_DIR}/sqlite3.c)
target_include_directories(glas_sqlite3 SYSTEM PUBLIC ${GLAS_SQLITE_DIR})
target_compile_definitions(glas_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                                                SQLITE_DEFAULT_FOREIGN_KEYS=1 SQLITE_DQS=0)
target_compile_options(glas_sqlite3 PRIVATE -w)
if(GLAS_FUZZ)
  # The fuzzers explore our code, not SQLite's.
  target_compile_options(glas_sqlite3 PRIVATE -fno-sanitize=fuzzer-no-link,address,undefined)
endif()
if(NOT WIN32)
  find_package(Threads REQUIRED)
  target_link_libraries(glas_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
endif()
