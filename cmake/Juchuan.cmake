# Helpers shared by every folder of the build.
include_guard(GLOBAL)

# tq_library(<name> [DIR folder] [INCLUDE folder] [LINKS targets...] [PRIVATE_LINKS targets...])
# A shared library from every .cpp/.c of a folder (the calling one by default); the folder, or
# INCLUDE when given, is its public include path. A folder without sources yet still gives a
# target, so that others can link it.
function(tq_library name)
  cmake_parse_arguments(A "" "DIR;INCLUDE" "LINKS;PRIVATE_LINKS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  set(include ${dir})
  if(A_INCLUDE)
    set(include ${A_INCLUDE})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(srcs)
    add_library(${name} SHARED ${srcs})
    target_include_directories(${name} PUBLIC ${include} PRIVATE ${dir})
    target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
    tq_attach_version(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include})
    target_link_libraries(${name} INTERFACE ${A_LINKS})
  endif()
endfunction()

# tq_loads(<target> <libraries...>): the target loads these libraries by name at run time
# (LoadLibrary, a component by name), so building it builds them too.
function(tq_loads target)
  add_dependencies(${target} ${ARGN})
endfunction()

# tq_program(<name> SOURCES files... [LINKS targets...])
function(tq_program name)
  cmake_parse_arguments(A "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  tq_attach_version(${name})
endfunction()

# The test programs of the libraries that run threads of their own or talk across threads and
# processes. They carry the CTest label "threaded", and the target threaded_suites builds them
# (a ThreadSanitizer build needs nothing else).
set(TQ_THREADED_SUITES
  kernel_sync_test user_message_queue_test user_message_process_test user_socket_async_test
  groundwork_thread_test groundwork_data_queue_test groundwork_data_locker_test
  utilhub_logger_test utilhub_service_thread_test
  crosslink_crosslink_test crosslink_process_trade_test tests_link_process_test
  wirecore_socket_test wirecore_framing_test
  panekit_mission_test simulator_insure_test
  webbrowser_web_view_test webbrowser_container_test
  anychat_scripted_test anychat_relay_test
  camlink_video_data_test camlink_camlink_relay_test)

# After every folder: the target threaded_suites, and test_programs.txt in the build folder,
# the path of every test program, one a line, for running each program whole.
function(tq_finish_tests)
  add_custom_target(threaded_suites)
  foreach(suite IN LISTS TQ_THREADED_SUITES)
    if(NOT TARGET ${suite})
      message(FATAL_ERROR "threaded suite ${suite} is not a test program")
    endif()
    add_dependencies(threaded_suites ${suite})
  endforeach()
  get_property(programs GLOBAL PROPERTY TQ_TEST_PROGRAMS)
  set(lines "")
  foreach(program IN LISTS programs)
    string(APPEND lines "$<TARGET_FILE:${program}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test_programs.txt CONTENT "${lines}")
endfunction()

# tq_tests(<prefix> [LINKS targets...] [DIR folder])
# One test program per tests/*_test.cpp of the calling folder, each discovered by CTest.
function(tq_tests prefix)
  if(NOT TQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DIR" "LINKS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${A_DIR})
    target_link_libraries(${exe} PRIVATE ${A_LINKS} tq_test_main)
    set_property(GLOBAL APPEND PROPERTY TQ_TEST_PROGRAMS ${exe})
    set(label "")
    if(exe IN_LIST TQ_THREADED_SUITES)
      set(label LABELS threaded)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${TQ_BIN_DIR}
                         PROPERTIES TIMEOUT 120 ${label})
  endforeach()
endfunction()

# tq_bench(<name> SOURCES files... [LINKS targets...])
function(tq_bench name)
  if(NOT TQ_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark)
endfunction()

# Version information for a program or library; the platform layer fills it in when it can.
function(tq_attach_version target)
  if(COMMAND tq_version_resource)
    tq_version_resource(${target})
  endif()
endfunction()

# tq_resources(<target> <folder>): the target carries the resources listed in
# <folder>/resources.txt, registered with its module when it is loaded.
function(tq_resources target folder)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  file(GLOB inputs CONFIGURE_DEPENDS ${folder}/*)
  # Dialog styles are the names the platform's headers define.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/include/win/*.h)
  add_custom_command(OUTPUT ${out}
                     COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/rescomp.py ${folder}/resources.txt ${out}
                     DEPENDS ${inputs} ${headers} ${CMAKE_SOURCE_DIR}/tools/rescomp.py
                     COMMENT "Resources of ${target}")
  target_sources(${target} PRIVATE ${out})
  # The generated table registers itself through the layer's own resource header.
  set_property(SOURCE ${out} APPEND PROPERTY INCLUDE_DIRECTORIES
               $<TARGET_PROPERTY:pf_private,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()
