/*
 * Turns a fixed table of font files into the list of faces, once, on the first call. Later calls
 * return the same list. A missing file ends the call with an exception and nothing is stored, so
 * the next call checks the files again.
 */
#include "tests/support/loot_faces.h"

#include <stdexcept>

namespace ravelin::testing {
namespace {

// The file is relative to the system font folder; the package serves only the error text.
struct FaceSource {
  const char* name;
  const char* file;
  const char* package;
  bool held_out;
};

// Order and number matter: the corpus works out face, size, ground and separator from them, so a
// change here alters the previews of a seed.
constexpr FaceSource SOURCES[] = {
    {"DejaVu Sans Bold", "truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core", false},
    {"DejaVu Sans Mono Bold", "truetype/dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core",
     false},
    {"Liberation Sans Bold", "truetype/liberation/LiberationSans-Bold.ttf", "fonts-liberation",
     false},
    {"FreeSans Bold", "truetype/freefont/FreeSansBold.ttf", "fonts-freefont-ttf", false},
    {"Tinos Bold", "truetype/croscore/Tinos-Bold.ttf", "fonts-croscore", false},
    {"URW Bookman Demi", "opentype/urw-base35/URWBookman-Demi.otf", "fonts-urw-base35", false},
    {"URW Gothic Demi", "opentype/urw-base35/URWGothic-Demi.otf", "fonts-urw-base35", false},
    {"Comfortaa Bold", "truetype/comfortaa/Comfortaa-Bold.ttf", "fonts-comfortaa", true},
};

}  // namespace

const std::vector<LootFace>& loot_faces() {
  static const std::vector<LootFace> faces = [] {
    std::vector<LootFace> out;
    for (const FaceSource& source : SOURCES) {
      const std::filesystem::path file = std::filesystem::path("/usr/share/fonts") / source.file;
      if (!std::filesystem::exists(file)) {
        throw std::runtime_error(std::string("font ") + file.string() + " not found (package " +
                                 source.package + ")");
      }
      out.push_back({source.name, file, source.held_out});
    }
    return out;
  }();
  return faces;
}

}  // namespace ravelin::testing
