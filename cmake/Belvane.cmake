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
  # An undefined symbol in a shared library is a build error, not a load-time surprise.
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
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
