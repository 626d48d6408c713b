# Version information for every program and library: a sidecar "<file name>.ver" beside the
# binary holding its VS_VERSIONINFO block, which GetFileVersionInfo reads. The version is the
# project's; the names come from the target.
include_guard(GLOBAL)

add_executable(tq_versionblock ${CMAKE_SOURCE_DIR}/tools/versionblock/versionblock.cpp)
set_target_properties(tq_versionblock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

function(tq_version_resource target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(kind app)
  else()
    set(kind dll)
  endif()
  set(tweak 0)
  if(CMAKE_PROJECT_VERSION_TWEAK)
    set(tweak ${CMAKE_PROJECT_VERSION_TWEAK})
  endif()
  set(version "${CMAKE_PROJECT_VERSION_MAJOR}.${CMAKE_PROJECT_VERSION_MINOR}.${CMAKE_PROJECT_VERSION_PATCH}.${tweak}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND tq_versionblock "$<TARGET_FILE:${target}>.ver" ${kind} ${version}
            "CompanyName=Vostam"
            "FileDescription=${target}"
            "FileVersion=${version}"
            "InternalName=${target}"
            "OriginalFilename=$<TARGET_FILE_NAME:${target}>"
            "ProductName=${CMAKE_PROJECT_NAME}"
            "ProductVersion=${version}"
    COMMENT "Version information of ${target}"
    VERBATIM)
  add_dependencies(${target} tq_versionblock)
endfunction()
