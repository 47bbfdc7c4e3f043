# Every subsystem folder is one static library of all its sources (the
# platform layer under toolkit/platform/ included). The subsystems call one
# another both ways (messages call the user interface, which calls the
# messages), so executables link them as one group, rescanned.
set(KORVEL_LIBS "")

function(korvel_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(korvel_${name} STATIC ${srcs})
  target_include_directories(korvel_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(KORVEL_LIBS ${KORVEL_LIBS} korvel_${name} PARENT_SCOPE)
endfunction()

# Links a target against every subsystem library.
function(korvel_link target)
  string(REPLACE ";" "," libs "${KORVEL_LIBS}")
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
