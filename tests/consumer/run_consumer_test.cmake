# Installs a build under a fresh temporary prefix, checks the installed layout, then configures,
# builds and runs the consumer project against that prefix alone.
#   cmake -DBUILD_DIR=... -DLIBDIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=...
#         -DCONSUMER_CXX_COMPILER=... [-DCONSUMER_CXX_FLAGS=...] [-DSIBLING_BUILD_DIR=...]
#         -P run_consumer_test.cmake
# SIBLING_BUILD_DIR: the other architecture's build; when it holds a built library it is
# installed into the same prefix first, and the consumer must still get its own architecture.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

if(SIBLING_BUILD_DIR AND EXISTS ${SIBLING_BUILD_DIR}/libvelvane.so)
  run(${CMAKE_COMMAND} --install ${SIBLING_BUILD_DIR} --prefix ${prefix})
  message(STATUS "installed the other build from ${SIBLING_BUILD_DIR} into the same prefix")
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file include/velvane/velvane.h ${LIBDIR}/libvelvane.so lib/cmake/velvane/velvaneConfig.cmake
             lib/cmake/velvane/velvaneConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_CXX_COMPILER=${CONSUMER_CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
message(STATUS "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer failed (${status})")
endif()
