# Windows settings of the two programs: UTF-8 source and execution character sets, the
# application manifest with the UTF-8 code page, and Ravelin as a window program without a
# console (RavelinUpdater keeps its console: it reports by lines on standard output).
if(NOT WIN32)
  return()
endif()

# Also for the targets that do not take ravelin_warnings (which sets it for ours).
add_compile_options("$<$<CXX_COMPILER_ID:MSVC>:/utf-8>")

function(ravelin_windows_program target)
  if(NOT TARGET ${target})
    return()
  endif()
  if(MSVC)
    # MSVC's linker merges a .manifest source into the manifest it embeds.
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/packaging/ravelin.manifest")
  endif()
endfunction()

ravelin_windows_program(Ravelin)
ravelin_windows_program(RavelinUpdater)
ravelin_windows_program(adb_capture_tool)
if(TARGET Ravelin)
  set_target_properties(Ravelin PROPERTIES WIN32_EXECUTABLE ON)
endif()
