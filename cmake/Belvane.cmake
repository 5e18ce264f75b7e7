# Build rules shared by every target of the tree.
#
# - warnings: -Wall -Wextra, no warning tolerated in CI (-Werror there);
# - floating point: several routines prescribe single-precision steps, operation
#   order and NaN sentinels, so no -ffast-math, no contraction into FMA, and no
#   -march=native;
# - the common helpers are a static library with hidden visibility, so that the
#   copies linked into several shared libraries never interpose each other.

set(BELVANE_WARNINGS -Wall -Wextra)
option(BELVANE_WERROR "Treat warnings as errors" OFF)
if(BELVANE_WERROR)
  list(APPEND BELVANE_WARNINGS -Werror)
endif()

set(BELVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The threads build: the same switch with ThreadSanitizer's flags instead
# (scripts/test.sh builds and runs only the tests that use threads with it).
if(BELVANE_TSAN)
  set(BELVANE_SANITIZE ON)
  set(BELVANE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
# The fuzz build (clang): every target instrumented for libFuzzer with ASan
# and UBSan; the fuzz targets of tests/fuzz/ link the fuzzer's main.
if(BELVANE_FUZZ)
  set(BELVANE_SANITIZE ON)
  set(BELVANE_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
endif()

function(belvane_target_flags target)
  target_compile_options(${target} PRIVATE ${BELVANE_WARNINGS} -ffp-contract=off -fno-fast-math)
  if(BELVANE_SANITIZE)
    target_compile_options(${target} PRIVATE ${BELVANE_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${BELVANE_SANITIZER_FLAGS})
  endif()
endfunction()

# A deliverable or suite layer: a shared library whose exports are extern "C".
function(belvane_shared_library target)
  add_library(${target} SHARED ${ARGN})
  belvane_target_flags(${target})
  set_target_properties(${target} PROPERTIES PREFIX "lib" POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PRIVATE belvane_records)
  # An undefined symbol in a shared library is a build error, not a load-time surprise
  # (not in the fuzz build: clang leaves the sanitizer runtime to the program).
  if(NOT BELVANE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# A static helper library linked into several shared libraries.
function(belvane_static_library target)
  add_library(${target} STATIC ${ARGN})
  belvane_target_flags(${target})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PUBLIC belvane_records)
endfunction()

# A GoogleTest executable registered with CTest.
#   belvane_add_gtest(NAME name SOURCES a.cpp ... LIBS lib ...)
function(belvane_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  belvane_target_flags(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} belvane_records GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE BELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BELVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A deliverable: its sources compiled once (position-independent, hidden
# visibility: only what BV_EXPORT marks leaves the library), linked into the
# shared library NAME and into the static library NAME_core, which the tests
# link to reach the internals.
#   belvane_deliverable(NAME name SOURCES ... DEPS target ... [PUBLIC_INCLUDE dir])
function(belvane_deliverable)
  cmake_parse_arguments(D "" "NAME" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  set(deps)
  foreach(dep ${D_DEPS})
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    endif()
  endforeach()
  add_library(${D_NAME}_objs OBJECT ${D_SOURCES})
  belvane_target_flags(${D_NAME}_objs)
  set_target_properties(${D_NAME}_objs PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${D_NAME}_objs PUBLIC belvane_records ${deps})
  target_include_directories(${D_NAME}_objs PUBLIC ${D_PUBLIC_INCLUDE})

  belvane_shared_library(${D_NAME} $<TARGET_OBJECTS:${D_NAME}_objs>)
  target_link_libraries(${D_NAME} PUBLIC belvane_records ${deps})
  target_include_directories(${D_NAME} PUBLIC ${D_PUBLIC_INCLUDE})

  add_library(${D_NAME}_core STATIC $<TARGET_OBJECTS:${D_NAME}_objs>)
  target_link_libraries(${D_NAME}_core PUBLIC belvane_records ${deps})
  target_include_directories(${D_NAME}_core PUBLIC ${D_PUBLIC_INCLUDE})
  if(BELVANE_SANITIZE)
    target_link_options(${D_NAME}_core INTERFACE ${BELVANE_SANITIZER_FLAGS})
  endif()
endfunction()

# The project's one BLAS and LAPACK: Debian's OpenBLAS, serial flavour
# (libopenblas-serial-dev), linked by its own path and found at run time
# through the library's RUNPATH, never through the system's libblas.so.3 /
# liblapack.so.3 alternatives (which any package may repoint). Serial, because
# every caller is single-threaded and bounded in size: no thread pool started
# inside a library that a host loads, no contention with the host's threads,
# and the same bits whatever the number of cores. docs/ARCHITECTURE.md.
set(BELVANE_OPENBLAS_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial)
find_library(BELVANE_OPENBLAS_LIBRARY NAMES openblas PATHS ${BELVANE_OPENBLAS_DIR} NO_DEFAULT_PATH REQUIRED)
find_path(BELVANE_OPENBLAS_INCLUDE_DIR cblas.h
  PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial NO_DEFAULT_PATH REQUIRED)
add_library(belvane_lapack INTERFACE)
target_link_libraries(belvane_lapack INTERFACE ${BELVANE_OPENBLAS_LIBRARY})
target_include_directories(belvane_lapack SYSTEM INTERFACE ${BELVANE_OPENBLAS_INCLUDE_DIR})
target_link_options(belvane_lapack INTERFACE -Wl,-rpath,${BELVANE_OPENBLAS_DIR})
