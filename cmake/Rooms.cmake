# The rooms of the source tree. Each is a folder under src/ whose headers are
# included as "room/File.h", and a library linked over the rooms it may use, so
# that the link order is the layering. A build-time check that every room's
# library depends on reads the room's sources and fails on an include of a room
# it may not use, naming the file, the line and the arrow.
set(HD_ROOMS platform dsp shell gui editor model binding lv2 lv2ui)

# Arrows that go the wrong way and are allowed for a while, here and nowhere
# else, as "room>used" (none today).
set(HD_ROOM_ALLOWED_ARROWS)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(HD_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.py)

# hd_room_uses(VAR ROOM rooms...): the given rooms and those the still allowed
# arrows add for ROOM.
function(hd_room_uses var room)
  set(uses ${ARGN})
  foreach(arrow ${HD_ROOM_ALLOWED_ARROWS})
    if(arrow MATCHES "^${room}>(.+)$")
      list(APPEND uses ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${var} ${uses} PARENT_SCOPE)
endfunction()

# hd_check_includes(TARGET ROOM [USES rooms...] [SOURCES files...]): TARGET is
# built only once no source of ROOM includes a room beyond USES and the arrows
# allowed in HD_ROOM_ALLOWED_ARROWS. Without SOURCES, the room's whole folder
# under src/ is read.
function(hd_check_includes target room)
  cmake_parse_arguments(arg "" "" "USES;SOURCES" ${ARGN})
  hd_room_uses(allowed ${room} ${arg_USES})
  set(sources ${arg_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${room}/*.h
                                                ${CMAKE_SOURCE_DIR}/src/${room}/*.cpp)
  endif()
  list(JOIN allowed "," allowed_text)
  list(JOIN HD_ROOMS "," rooms_text)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${HD_CHECK_INCLUDES} --room ${room} --allowed=${allowed_text}
            --rooms ${rooms_text} --stamp ${stamp} ${sources}
    DEPENDS ${sources} ${HD_CHECK_INCLUDES}
    COMMENT "Checking what ${room} includes"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# hd_room(ROOM SOURCES files... [USES rooms...]): the room's static library,
# hd_ROOM, linked over the libraries of the rooms it uses (and of the arrows
# still allowed from it), and checked for wrong-way includes.
function(hd_room room)
  cmake_parse_arguments(arg "" "" "USES;SOURCES" ${ARGN})
  add_library(hd_${room} STATIC ${arg_SOURCES})
  target_include_directories(hd_${room} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(hd_${room} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  hd_room_uses(uses ${room} ${arg_USES})
  foreach(used ${uses})
    target_link_libraries(hd_${room} PUBLIC hd_${used})
  endforeach()
  hd_check_includes(hd_${room} ${room} USES ${arg_USES})
endfunction()
