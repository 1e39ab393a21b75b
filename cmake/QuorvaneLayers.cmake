# Helpers that turn a source folder into a layer library.
#
# A layer picks up every .cpp in its folder (not in sub-folders), so adding a unit
# needs no edit here. A folder without sources yet becomes an INTERFACE library so
# that layers above it can already name it.

function(quorvane_layer target dir)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
  if(_srcs)
    add_library(${target} STATIC ${_srcs})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/${dir}")
    target_link_libraries(${target} PUBLIC ${L_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/${dir}")
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORVANE_LAYERS ${target})
endfunction()

# Every sub-folder of the providers folder is one family library. The umbrella
# target vexa_providers links all of them whole, so the families' registration
# objects reach the final program.
function(quorvane_provider_families dir)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB _children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${dir}/*")
  set(_families)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY "${_child}")
      get_filename_component(_name "${_child}" NAME)
      file(GLOB _srcs CONFIGURE_DEPENDS "${_child}/*.cpp")
      if(_srcs)
        string(TOLOWER "${_name}" _lname)
        add_library(vexa_provider_${_lname} STATIC ${_srcs})
        target_include_directories(vexa_provider_${_lname} PUBLIC "${_child}")
        target_link_libraries(vexa_provider_${_lname} PUBLIC ${L_DEPS})
        list(APPEND _families vexa_provider_${_lname})
      endif()
    endif()
  endforeach()
  add_library(vexa_providers INTERFACE)
  target_link_libraries(vexa_providers INTERFACE ${L_DEPS})
  foreach(_f IN LISTS _families)
    target_link_libraries(vexa_providers INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_f}>")
  endforeach()
endfunction()

# One test program per layer folder under tests/.
function(quorvane_test_layer name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  string(REPLACE "/" "_" _id "${name}")
  add_executable(test_${_id} ${_srcs})
  target_link_libraries(test_${_id} PRIVATE ${T_DEPS} quorvane_testsupport GTest::gtest GTest::gtest_main)
  add_test(NAME ${_id} COMMAND test_${_id} --gtest_color=no)
  set_tests_properties(${_id} PROPERTIES
    ENVIRONMENT "QUORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUORVANE_SHARED_DIR=${QUORVANE_SHARED_DIR}"
    TIMEOUT 900)
endfunction()
