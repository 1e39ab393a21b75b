# Helpers that turn a source folder into a layer library.
#
# A layer picks up every .cpp in its folder (not in sub-folders), so adding a unit
# needs no edit here. A folder without sources yet becomes an INTERFACE library so
# that layers above it can already name it.
#
# A layer's files compile each alone, not as a unity build (several files to one unit, as the
# provider families and most test programs do below): the layers hold the code every read and
# every emission runs, and g++ gives a unit its inlining and cloning budget as a whole (growth
# capped once a unit passes some 10,000 instructions), so that in a unit of eight files it
# left the string helpers' std::string constructors and appends out of line, calls on every
# field read (1.6 to 2.6 % more instructions per NFS-e read); and a layer's files, whose
# headers are light, cost the compiler little more alone than eight to a unit
# (docs/tests-and-benchmarks.md, "What a first build costs").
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

# Every sub-folder of the providers folder is one family: an object library (its own
# include folder and the layers below it as usage requirements; a family built on
# another one links it for its headers) whose files are compiled as one unit (a unity
# build, as a layer's: a name in one file's anonymous namespace must differ from the names
# of the family's other files). All families' objects
# go into the one archive vexa_provider_familias, which the umbrella target
# vexa_providers links whole, so the families' registration objects reach the final
# program. One archive in place of one per family keeps the build's link steps few.
function(quorvane_provider_families dir)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB _children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${dir}/*")
  set(_families)
  set(_objects)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY "${_child}")
      get_filename_component(_name "${_child}" NAME)
      file(GLOB _srcs CONFIGURE_DEPENDS "${_child}/*.cpp")
      if(_srcs)
        string(TOLOWER "${_name}" _lname)
        add_library(vexa_provider_${_lname} OBJECT ${_srcs})
        target_include_directories(vexa_provider_${_lname} PUBLIC "${_child}")
        target_link_libraries(vexa_provider_${_lname} PUBLIC ${L_DEPS})
        if(QUORVANE_UNITY)
          set_target_properties(vexa_provider_${_lname} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
        endif()
        list(APPEND _families vexa_provider_${_lname})
        list(APPEND _objects "$<TARGET_OBJECTS:vexa_provider_${_lname}>")
      endif()
    endif()
  endforeach()
  add_library(vexa_provider_familias STATIC ${_objects})
  target_link_libraries(vexa_provider_familias PUBLIC ${L_DEPS})
  add_library(vexa_providers INTERFACE)
  # The families' object libraries, named in an interface, give their include folders only.
  target_link_libraries(vexa_providers INTERFACE ${L_DEPS} ${_families} "$<LINK_LIBRARY:WHOLE_ARCHIVE,vexa_provider_familias>")
endfunction()

# One test program per layer folder under tests/. SHARDS n registers the program as n
# ctest entries ("<layer>.0" to "<layer>.<n-1>", all labelled <layer>), each running one
# share of its tests through GoogleTest's sharding, so that ctest -j spreads a large
# program over the cores; the program run by hand still runs all of its tests.
# COST s is the seconds of processor time one entry takes: ctest starts the costliest
# entries first on a build that has not run its tests yet (afterwards it goes by the
# times it measured), so that a long entry does not start last and run alone at the end.
# APART <part> <filter> runs the tests the GoogleTest filter names as an entry of their own
# ("<layer>.<part>"), which the others leave out: tests that need what a fresh clone lacks
# (../shared), so that ctest reports those alone as skipped without it.
# The program's units are compiled with QUORVANE_TEST_OPTIMIZE (the libraries they test keep
# -O2) and reuse the precompiled header of PCH (quorvane_test_pch unless it names
# quorvane_test_pch_nfse; both in tests/CMakeLists.txt); OWN_PCH
# gives the program one of its own, of the same headers, for a program whose packages add
# compile options (GCC takes a precompiled header only into a compile with the options
# that made it, -pthread's _REENTRANT included; clang stops with an error).
# UNITY compiles the program's files eight to a unit, as the library's layers are; each file
# keeps its own names in a namespace of its own, QUORVANE_UNIDADE, which the build defines
# for every file as a name no other file has (docs/conventions.md, "Source files").
function(quorvane_test_layer name)
  cmake_parse_arguments(T "OWN_PCH;UNITY" "SHARDS;COST;PCH" "DEPS;APART" ${ARGN})
  if(NOT T_PCH)
    set(T_PCH quorvane_test_pch)
  endif()
  if(NOT T_COST)
    set(T_COST 1)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  string(REPLACE "/" "_" _id "${name}")
  add_executable(test_${_id} ${_srcs})
  target_link_libraries(test_${_id} PRIVATE ${T_DEPS} quorvane_testsupport quorvane_testmain GTest::gtest)
  target_compile_options(test_${_id} PRIVATE ${QUORVANE_TEST_OPTIMIZE})
  if(T_UNITY AND QUORVANE_UNITY)
    set_target_properties(test_${_id} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
                          UNITY_BUILD_UNIQUE_ID QUORVANE_UNIDADE)
  endif()
  if(T_OWN_PCH)
    target_precompile_headers(test_${_id} PRIVATE ${QUORVANE_TEST_PCH})
  else()
    target_precompile_headers(test_${_id} REUSE_FROM ${T_PCH})
  endif()
  # The reference folder is the one compiled in, or $QUORVANE_SHARED_DIR of ctest's caller.
  # An entry in which a test skipped for want of it ends with 77: ctest says "Skipped".
  set(_env "QUORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  set(_props LABELS ${_id} TIMEOUT 900 COST ${T_COST} SKIP_RETURN_CODE 77)
  set(_filtro)
  if(T_APART)
    list(GET T_APART 0 _parte)
    list(GET T_APART 1 _padrao)
    add_test(NAME ${_id}.${_parte} COMMAND test_${_id} --gtest_color=no "--gtest_filter=${_padrao}")
    set_tests_properties(${_id}.${_parte} PROPERTIES ENVIRONMENT "${_env}" ${_props})
    set(_filtro "--gtest_filter=-${_padrao}")
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${_id} COMMAND test_${_id} --gtest_color=no ${_filtro})
    set_tests_properties(${_id} PROPERTIES ENVIRONMENT "${_env}" ${_props})
    return()
  endif()
  math(EXPR _last "${T_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${_id}.${_i} COMMAND test_${_id} --gtest_color=no ${_filtro})
    set_tests_properties(${_id}.${_i} PROPERTIES
      ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${_i}" ${_props})
  endforeach()
endfunction()

# Embeds every file of <dir> into <target> as a constant byte array, looked up by the
# file name without its extension (vexa::FindResource). The arrays are generated at
# build time, so editing a data file rebuilds only its array; adding or removing a
# file re-runs the configure step.
function(quorvane_embed_resources target dir)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_tool "${CMAKE_SOURCE_DIR}/cmake/EmbedResource.py")
  set(_gen "${CMAKE_BINARY_DIR}/generated/resources")
  file(MAKE_DIRECTORY "${_gen}")
  file(GLOB _files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*")
  list(SORT _files)
  set(_pairs)
  set(_outs)
  set(_seen)
  foreach(_f IN LISTS _files)
    if(IS_DIRECTORY "${_f}")
      continue()
    endif()
    get_filename_component(_name "${_f}" NAME_WE)
    if(NOT _name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "resource file name must be letters, digits and '_': ${_f}")
    endif()
    string(TOUPPER "${_name}" _uname)
    if(_uname IN_LIST _seen)
      message(FATAL_ERROR "two resource files share the name ${_name}")
    endif()
    list(APPEND _seen "${_uname}")
    set(_sym "res_${_name}")
    set(_out "${_gen}/${_sym}.cpp")
    add_custom_command(
      OUTPUT "${_out}"
      COMMAND Python3::Interpreter "${_tool}" file "${_f}" "${_out}" "${_sym}"
      DEPENDS "${_f}" "${_tool}"
      COMMENT "Embedding resource ${_name}"
      VERBATIM)
    list(APPEND _outs "${_out}")
    list(APPEND _pairs "${_name}=${_sym}")
  endforeach()
  set(_index "${_gen}/VexaResources.Index.cpp")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${_tool}" index "${_index}" ${_pairs}
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not write the resource index")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tool}")
  target_sources(${target} PRIVATE "${_index}" ${_outs})
endfunction()
