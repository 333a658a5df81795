# hd_add_plugin(NAME SOURCES...): a plug-in shared library exporting only "main",
# built from the entry, the given sources (which define createEffect) and hd_core.
function(hd_add_plugin name)
  add_library(${name} SHARED ${HD_ENTRY_SOURCE} ${ARGN})
  target_link_libraries(${name} PRIVATE hd_core)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(WIN32)
    target_sources(${name} PRIVATE ${HD_LOAD_NOTIFICATION} ${HD_EXPORTS_DEF})
    # No import library: hosts load the DLL by name.
    set_target_properties(${name} PROPERTIES LINK_FLAGS "-Wl,--no-undefined")
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
