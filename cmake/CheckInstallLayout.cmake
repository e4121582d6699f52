# cmake -DBUILD_DIR=... -DPREFIX=... -DEXE_SUFFIX=... -P CheckInstallLayout.cmake
# Installs the build into a fresh PREFIX and checks that it is a program folder: the programs,
# the OCR data, the empty template folders, and no settings file.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(missing "")
foreach(path "Ravelin${EXE_SUFFIX}" "RavelinUpdater${EXE_SUFFIX}" "adb_capture_tool${EXE_SUFFIX}"
             "tessdata/eng.traineddata")
  if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
    list(APPEND missing "${path}")
  endif()
endforeach()
foreach(folder askerler kahramanlar buyuler)
  if(NOT IS_DIRECTORY "${PREFIX}/images_adb/${folder}")
    list(APPEND missing "images_adb/${folder}/")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the program folder lacks: ${missing}")
endif()

file(GLOB_RECURSE templates "${PREFIX}/images_adb/*")
if(templates)
  message(FATAL_ERROR "images_adb must be shipped empty: ${templates}")
endif()
if(EXISTS "${PREFIX}/config_adb.json")
  message(FATAL_ERROR "a settings file is shipped: an update would overwrite the user's")
endif()
message(STATUS "program folder complete")
