# `cmake --install` makes the program folder, the content of the portable release zip:
#   Ravelin(.exe), RavelinUpdater(.exe), adb_capture_tool(.exe), the DLLs they need (Windows), the Qt plugins (through
#   Qt's deploy script), tessdata/eng.traineddata, and an empty images_adb/ with askerler/,
#   kahramanlar/ and buyuler/. No settings file: the user's config_adb.json is never shipped,
#   so an update can never overwrite it.
# Everything lies at the top of the prefix: the folder is the program folder.
foreach(program Ravelin RavelinUpdater adb_capture_tool)
  if(NOT TARGET ${program})
    message(FATAL_ERROR "install: the program ${program} is not part of this build")
  endif()
endforeach()

if(WIN32)
  install(TARGETS Ravelin RavelinUpdater adb_capture_tool RUNTIME_DEPENDENCY_SET ravelin_dlls RUNTIME DESTINATION .)
  # The DLLs of vcpkg's packages, found next to their import libraries; Windows' own stay out.
  set(dll_folders "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(VCPKG_INSTALLED_DIR AND VCPKG_TARGET_TRIPLET)
    list(APPEND dll_folders "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
  endif()
  install(RUNTIME_DEPENDENCY_SET ravelin_dlls
          DESTINATION .
          DIRECTORIES ${dll_folders}
          PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
          POST_EXCLUDE_REGEXES "[/\\\\][Ss]ystem32[/\\\\]" "[/\\\\][Ww]indows[/\\\\]")
  # Qt's own DLLs and plugins (platforms\qwindows.dll, styles, image formats) next to the
  # programs, through Qt's deploy support (windeployqt). QT_DEPLOY_SUPPORT is set by
  # find_package in the scope that calls it.
  find_package(Qt6 REQUIRED COMPONENTS Core Widgets)
  set(qt_deploy "${CMAKE_CURRENT_BINARY_DIR}/deploy_ravelin_qt.cmake")
  file(GENERATE OUTPUT "${qt_deploy}" CONTENT "
include(\"${QT_DEPLOY_SUPPORT}\")
qt_deploy_runtime_dependencies(
  EXECUTABLE \"$<TARGET_FILE_NAME:Ravelin>\"
  BIN_DIR .
  LIB_DIR .
  PLUGINS_DIR .
  NO_TRANSLATIONS
  NO_COMPILER_RUNTIME)
")
  install(SCRIPT "${qt_deploy}")
  # The C++ runtime (MSVC's redistributable DLLs) next to the programs: the folder runs on a
  # machine that never had Visual Studio.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  set(CMAKE_INSTALL_UCRT_LIBRARIES OFF)
  include(InstallRequiredSystemLibraries)
else()
  install(TARGETS Ravelin RavelinUpdater adb_capture_tool RUNTIME DESTINATION .)
endif()

# Qt's own Turkish texts (Evet, Hayır, Tamam on the dialog buttons), which Ravelin loads from
# translations/ beside itself at start-up. Only this one file: the deploy script above is told
# NO_TRANSLATIONS, which would otherwise bring every language Qt has.
find_package(Qt6 REQUIRED COMPONENTS Core)
set(qt_turkish "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_tr.qm")
if(NOT EXISTS "${qt_turkish}")
  message(FATAL_ERROR "install: Qt's Turkish translation is missing: ${qt_turkish} "
                      "(Debian: qt6-translations-l10n; vcpkg: qttranslations)")
endif()
install(FILES "${qt_turkish}" DESTINATION translations)

if(EXISTS "${RAVELIN_TESSDATA_FILE}")
  install(FILES "${RAVELIN_TESSDATA_FILE}" DESTINATION tessdata RENAME eng.traineddata)
endif()
foreach(folder askerler kahramanlar buyuler)
  install(DIRECTORY DESTINATION "images_adb/${folder}")
endforeach()
# The run's log files and battle history go here; updates never carry it.
install(DIRECTORY DESTINATION logs)
