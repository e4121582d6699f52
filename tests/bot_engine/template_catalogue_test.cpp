/*
 * Checks how template pictures are listed, looked up by name, decoded and matched against a frame.
 * The listing and lookup tests fill a temporary program folder, whose subfolders come from
 * TemplateFolders, with files made by `touch`, then compare the names or paths returned. The
 * matching tests use generated patterns and need no files. The decoding tests write real or broken
 * files and look at the pixels that come back.
 */
#include "bot_engine_adb/template_catalogue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/support/temp_folder.h"
#include "tests/support/template_files.h"

namespace ravelin {
namespace {

using testing::TempFolder;
using testing::touch;
using Names = std::vector<std::string>;

// A name counts by its last extension, in upper or lower case: "dev.Png" is listed, while
// "resim.png.bak" and the bare "png" are not.
TEST(Listing, PngFilesOfAnyCaseSortedByCharacterCodes) {
  TempFolder program;
  const TemplateFolders folders(program.path());
  for (const char* file : {"okcu.png", "Barbar.PNG", "dev.Png", "Zeplin.png", "arşiv.png",
                           "notlar.txt", "resim.png.bak", "png", "eski.jpg"}) {
    touch(folders.TROOPS_DIR / path_from_utf8(file));
  }
  touch(folders.TROOPS_DIR / "alt" / "gizli.png");  // a subfolder's content is not listed
  // Capitals have lower character codes than small letters, so "Zeplin" comes before "arşiv". An
  // order that ignored case would put it last.
  EXPECT_EQ(list_available_troops(program.path()),
            (Names{"Barbar", "Zeplin", "arşiv", "dev", "okcu"}));
}

TEST(Listing, EachKindReadsItsOwnFolderAndAMissingFolderIsEmpty) {
  TempFolder program;
  const TemplateFolders folders(program.path());
  // Nothing has been created yet, so the spells folder does not exist; the listing is empty rather
  // than an error.
  EXPECT_EQ(list_available_spells(program.path()), Names{});
  touch(folders.SPELLS_DIR / "simsek.png");
  touch(folders.HEROES_DIR / "barbar_kral.png");
  touch(folders.IMAGES_DIR / "saldir_ana.png");
  EXPECT_EQ(list_available_spells(program.path()), Names{"simsek"});
  EXPECT_EQ(list_available_heroes(program.path()), Names{"barbar_kral"});
  EXPECT_EQ(list_available_troops(program.path()), Names{});
  // Read at every call: a file added later shows up.
  touch(folders.SPELLS_DIR / "ofke.png");
  EXPECT_EQ(list_available_spells(program.path()), (Names{"ofke", "simsek"}));
}

// Each name that sits in two folders tests one step of the search order: okcu the top folder
// before troops, ofke spells before heroes, kral heroes before troops.
TEST(TemplateLookup, FoldersAreSearchedTopSpellsHeroesTroops) {
  TempFolder program;
  const TemplateFolders folders(program.path());
  touch(folders.IMAGES_DIR / "okcu.png");
  touch(folders.TROOPS_DIR / "okcu.png");
  touch(folders.SPELLS_DIR / "ofke.png");
  touch(folders.HEROES_DIR / "ofke.png");
  touch(folders.HEROES_DIR / "kral.png");
  touch(folders.TROOPS_DIR / "kral.png");
  touch(folders.TROOPS_DIR / "dev.png");

  const auto found = [&](const std::string& name) {
    const auto path = find_template_file(folders, name);
    return path ? path_to_utf8(*path) : std::string("none");
  };
  const std::string images = path_to_utf8(folders.IMAGES_DIR);
  EXPECT_EQ(found("okcu"), images + "/okcu.png");
  EXPECT_EQ(found("ofke"), path_to_utf8(folders.SPELLS_DIR) + "/ofke.png");
  EXPECT_EQ(found("kral"), path_to_utf8(folders.HEROES_DIR) + "/kral.png");
  EXPECT_EQ(found("dev"), path_to_utf8(folders.TROOPS_DIR) + "/dev.png");
  EXPECT_EQ(found("yok"), "none");
}

TEST(TemplateMatch, CentreOfTheBestMatchByIntegerHalves) {
  cv::Mat frame = testing::pattern({400, 300}, 1);
  const cv::Mat templ = testing::pattern({41, 30}, 2);
  // Pasted unchanged, so the best match lies exactly here and scores almost 1.
  templ.copyTo(frame(cv::Rect(100, 50, 41, 30)));
  const TemplateHit hit = locate_template(frame, templ);
  // Half of 41 x 30 in integers is 20 and 15, so the centre is (100 + 20, 50 + 15) = (120, 65).
  EXPECT_EQ(hit.centre, cv::Point(120, 65));
  EXPECT_NEAR(hit.score, 1.0, 1e-4);
}

TEST(TemplateMatch, ATemplateLargerThanTheFrameIsAnError) {
  const cv::Mat frame = testing::pattern({100, 80}, 1);
  // One pixel too wide here and one too high below; either alone is enough to throw.
  EXPECT_ANY_THROW((void)locate_template(frame, testing::pattern({101, 20}, 2)));
  EXPECT_ANY_THROW((void)locate_template(frame, testing::pattern({20, 81}, 2)));
}

TEST(TemplateFile, IsReadAsBgrWithoutAlphaWhateverItsName) {
  TempFolder program;
  cv::Mat rgba(12, 16, CV_8UC4, cv::Scalar(10, 20, 30, 128));
  // The name has letters outside ASCII, so writing and reading must both carry the path through
  // intact.
  const auto path =
      testing::write_template(program.path() / "kahramanlar", "büyük_koruyucu_ışık", rgba);
  const cv::Mat read = read_template(path);
  ASSERT_EQ(read.type(), CV_8UC3);
  EXPECT_EQ(read.size(), cv::Size(16, 12));
  // Alpha 128 is dropped, not blended in: the colour values stay 10, 20, 30.
  EXPECT_EQ(read.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));

  cv::Mat grey(5, 7, CV_8UC1, cv::Scalar(77));
  const cv::Mat from_grey = read_template(testing::write_template(program.path(), "gri", grey));
  ASSERT_EQ(from_grey.type(), CV_8UC3);
  // A grey value is repeated in the three channels, so callers get the same type from a grey file.
  EXPECT_EQ(from_grey.at<cv::Vec3b>(4, 6), cv::Vec3b(77, 77, 77));
}

TEST(TemplateFile, AnUnreadableFileGivesAnEmptyImage) {
  TempFolder program;
  touch(program.path() / "bozuk.png", "not a png at all");
  touch(program.path() / "bos.png");
  EXPECT_TRUE(read_template(program.path() / "bozuk.png").empty());
  EXPECT_TRUE(read_template(program.path() / "bos.png").empty());
  EXPECT_TRUE(read_template(program.path() / "yok.png").empty());
  EXPECT_TRUE(read_template(program.path()).empty());  // a folder
}

}  // namespace
}  // namespace ravelin
