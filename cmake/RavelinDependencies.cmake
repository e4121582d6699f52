# The libraries that come as CMake packages on one platform and only as pkg-config modules on
# the other, behind one target name each:
#   Ravelin::Tesseract (with Leptonica), Ravelin::LibZip, Ravelin::Sodium, Ravelin::FFTW
#   (double and single precision).
# With vcpkg's toolchain they come from vcpkg's CMake packages; elsewhere (Debian) from
# pkg-config, because Debian ships no CMake package for Tesseract, libsodium or FFTW, and
# Debian 12's libzip package fails to load unless libzip's tool packages are installed.
# The rest (OpenCV, Qt, fmt, nlohmann_json, CURL, ICU, GTest, benchmark) is found the same way
# on both by the find_package calls of the folders that use it.
if(VCPKG_TOOLCHAIN)
  set(RAVELIN_DEPENDENCIES_FROM "config")
else()
  set(RAVELIN_DEPENDENCIES_FROM "pkg-config")
  find_package(PkgConfig REQUIRED)
endif()

function(_ravelin_interface name)
  add_library(Ravelin::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(Ravelin::${name} INTERFACE ${ARGN})
endfunction()

if(RAVELIN_DEPENDENCIES_FROM STREQUAL "config")
  find_package(Tesseract CONFIG REQUIRED)
  _ravelin_interface(Tesseract Tesseract::libtesseract)
  find_package(libzip CONFIG REQUIRED)
  _ravelin_interface(LibZip libzip::zip)
  find_package(unofficial-sodium CONFIG REQUIRED)
  _ravelin_interface(Sodium unofficial-sodium::sodium)
  find_package(FFTW3 CONFIG REQUIRED)
  find_package(FFTW3f CONFIG REQUIRED)
  _ravelin_interface(FFTW FFTW3::fftw3 FFTW3::fftw3f)
else()
  pkg_check_modules(RAVELIN_TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
  _ravelin_interface(Tesseract PkgConfig::RAVELIN_TESSERACT)
  pkg_check_modules(RAVELIN_LIBZIP REQUIRED IMPORTED_TARGET libzip)
  _ravelin_interface(LibZip PkgConfig::RAVELIN_LIBZIP)
  pkg_check_modules(RAVELIN_SODIUM REQUIRED IMPORTED_TARGET libsodium)
  _ravelin_interface(Sodium PkgConfig::RAVELIN_SODIUM)
  pkg_check_modules(RAVELIN_FFTW REQUIRED IMPORTED_TARGET fftw3 fftw3f)
  _ravelin_interface(FFTW PkgConfig::RAVELIN_FFTW)
endif()
