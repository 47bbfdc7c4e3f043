# Every floor folder is one static library of all its sources (the platform
# layer under toolkit/platform/ and the kernel's rooms included). A floor
# links the floors below it that it may know, as scripts/layers lets it
# include them, so that executables link the floors in order, top down.
set(KORVEL_LIBS "")

function(korvel_floor name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(korvel_${name} STATIC ${srcs})
  target_include_directories(korvel_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(below ${ARGN})
    target_link_libraries(korvel_${name} PUBLIC korvel_${below})
  endforeach()
  # Top floor first: what a floor needs lies after it on the link line.
  set(KORVEL_LIBS korvel_${name} ${KORVEL_LIBS} PARENT_SCOPE)
endfunction()

# Links a target against every floor library.
function(korvel_link target)
  target_link_libraries(${target} PRIVATE ${KORVEL_LIBS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
