// What the user types: template names that become file names, card folders, rectangles, point
// lists and the command line.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_tool/command_line.h"
#include "capture_tool/crop_check.h"
#include "capture_tool/drop_point_store.h"
#include "capture_tool/template_name.h"

namespace ravelin::capture {
namespace {

// The result is empty for a usable name, otherwise a message. Only a part of the message is
// compared, so its wording can change around that part.
TEST(TemplateNameTest, NamesThatCannotBeAFileNameEverywhereAreRefusedWithTheirReason) {
  struct Case {
    std::string name;
    const char* reason_part;  // nullptr: accepted
  };
  // The device names are refused in any case and with an extension ("nul", "Aux.txt"), but only as
  // whole names: "COM" without a digit and "console" pass. Two dots are refused inside a name too,
  // as in "x..y". A dot or space is refused at the end, while "v2.1" is fine. The 201 letters are
  // there for the length limit.
  const std::vector<Case> cases = {
      {"saldir_ana", nullptr},
      {"barbar_kral", nullptr},
      {"okçu", nullptr},
      {"v2.1", nullptr},
      {"", "boş"},
      {"a/b", "klasör ayırıcı"},
      {"a\\b", "klasör ayırıcı"},
      {"..", "\"..\""},
      {"x..y", "\"..\""},
      {".", "\"..\""},
      {"a:b", "':'"},
      {"a*b", "'*'"},
      {"a?b", "'?'"},
      {"a<b", "'<'"},
      {"a|b", "'|'"},
      {"a\"b", "'\"'"},
      {std::string("a\tb"), "kontrol karakteri"},
      {"CON", "aygıt adı"},
      {"nul", "aygıt adı"},
      {"Aux.txt", "aygıt adı"},
      {"com1", "aygıt adı"},
      {"LPT9", "aygıt adı"},
      {"COM", nullptr},
      {"console", nullptr},
      {"ileri.", "nokta ya da boşlukla bitemez"},
      {"ileri ", "nokta ya da boşlukla bitemez"},
      {" ileri", "boşlukla başlayamaz"},
      {"ileri.PNG", "\".png\" olmadan"},
      {std::string(201, 'a'), "çok uzun"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = template_name_problem(c.name);
    if (c.reason_part == nullptr) {
      EXPECT_FALSE(problem.has_value()) << c.name << ": " << problem.value_or("");
    } else {
      // Stops before the message is dereferenced when a bad name was accepted.
      ASSERT_TRUE(problem.has_value()) << c.name;
      EXPECT_NE(problem->find(c.reason_part), std::string::npos) << c.name << ": " << *problem;
    }
  }
}

TEST(TemplateNameTest, OnlyTheThreeCardFoldersAreSubfolders) {
  for (const char* ok : {"askerler", "kahramanlar", "buyuler"})
    EXPECT_FALSE(subfolder_problem(ok).has_value()) << ok;
  // The match is exact: another case, a trailing slash, a path leading upwards or no name at all
  // is refused.
  for (const char* bad : {"", "Askerler", "images_adb", "../askerler", "askerler/"})
    EXPECT_TRUE(subfolder_problem(bad).has_value()) << bad;
}

TEST(RectProblemTest, EmptyRectanglesAndThoseLeavingTheFrameAreRefused) {
  const cv::Size frame(1600, 900);
  struct Case {
    cv::Rect rect;
    const char* reason_part;  // nullptr: accepted
  };
  // The right and bottom edges may touch the frame: 1588 + 12 = 1600 and 888 + 12 = 900 pass,
  // while 1590 + 11 = 1601 and 890 + 11 = 901 do not. A negative width is reported as empty, not
  // as leaving the frame.
  const Case cases[] = {
      {{0, 0, 1600, 900}, nullptr},
      {{1588, 888, 12, 12}, nullptr},
      {{10, 10, 0, 20}, "boş"},
      {{10, 10, 20, 0}, "boş"},
      {{10, 10, -5, 20}, "boş"},
      {{-1, 10, 20, 20}, "dışına taşıyor"},
      {{10, -1, 20, 20}, "dışına taşıyor"},
      {{1590, 10, 11, 20}, "dışına taşıyor"},
      {{10, 890, 20, 11}, "dışına taşıyor"},
      {{1600, 0, 1, 1}, "dışına taşıyor"},
  };
  for (const Case& c : cases) {
    const auto problem = rect_problem(c.rect, frame);
    if (c.reason_part == nullptr) {
      EXPECT_FALSE(problem.has_value()) << c.rect << ": " << problem.value_or("");
    } else {
      ASSERT_TRUE(problem.has_value()) << c.rect;
      EXPECT_NE(problem->find(c.reason_part), std::string::npos) << *problem;
    }
  }
  // The message also gives the screen size, so the user can see which limit was passed.
  EXPECT_NE(rect_problem({1590, 10, 11, 20}, frame)->find("(ekran 1600x900)"), std::string::npos);
}

TEST(PointListTest, PairsParseInOrderAndABadPairIsNamed) {
  using settings::DropPoint;
  EXPECT_EQ(parse_point_list("100,200 300,400"), (std::vector<DropPoint>{{100, 200}, {300, 400}}));
  // Spaces and tabs both separate pairs, and those at either end are ignored.
  EXPECT_EQ(parse_point_list("  0,0\t7,8  "), (std::vector<DropPoint>{{0, 0}, {7, 8}}));
  // Beyond broken pairs, the list must not be empty, and signs, fractions and numbers too large
  // for a 32-bit integer are refused. One bad pair spoils the whole list, even after a good one.
  for (const char* bad : {"", "   ", "100", "100,", ",5", "1,2,3", "a,b", "-1,5", "1.5,2",
                          "1,2 3;4", "99999999999,1"}) {
    EXPECT_THROW(parse_point_list(bad), PointListError) << bad;
  }
  // The message has to quote the pair at fault, so that it can be found in a long list.
  try {
    parse_point_list("1,2 3;4 5,6");
    FAIL();
  } catch (const PointListError& e) {
    EXPECT_NE(std::string(e.what()).find("'3;4'"), std::string::npos) << e.what();
  }
}

TEST(CommandLineTest, EachFormParsesWithItsOptions) {
  // Every option that a cut accepts here is given at once, after the two positional words, so a
  // value taken by the wrong option would show up below.
  ToolCommand c =
      parse_command_line({"template", "barbar", "askerler", "--rect", "10", "20", "30", "40",
                          "--replace", "--folder", "/tmp/p", "--server", "127.0.0.1:5999"});
  EXPECT_EQ(c.kind, CommandKind::template_cut);
  EXPECT_EQ(c.name, "barbar");
  EXPECT_EQ(c.subfolder, "askerler");
  // The four numbers are x, y, width and height, not two corners.
  EXPECT_EQ(c.rect, cv::Rect(10, 20, 30, 40));
  EXPECT_TRUE(c.replace);
  EXPECT_EQ(c.folder, "/tmp/p");
  EXPECT_EQ(c.server.port, 5999);

  c = parse_command_line({"points", "deploy_points", "--set", "1,2 3,4"});
  EXPECT_EQ(c.kind, CommandKind::points);
  // The list is kept as the text that was typed; turning it into points is the work of
  // parse_point_list.
  EXPECT_EQ(c.points, "1,2 3,4");
  EXPECT_EQ(parse_command_line({"shot", "ekran.png"}).file, "ekran.png");
  EXPECT_EQ(parse_command_line({"check"}).kind, CommandKind::check);
  // `check` has nothing to pick on a screen, so it opens no window although it has neither --rect
  // nor --set.
  EXPECT_FALSE(parse_command_line({"check"}).window);
}

// The window stands in for the missing values, and whatever was typed is kept: the command kind,
// the name and the subfolder.
TEST(CommandLineTest, WithoutRectOrSetTheWindowOpens) {
  EXPECT_TRUE(parse_command_line({}).window);
  // Options alone are not a command, so this still counts as an empty command line.
  EXPECT_TRUE(parse_command_line({"--folder", "/tmp/p"}).window);
  const ToolCommand points = parse_command_line({"points", "deploy_points"});
  EXPECT_TRUE(points.window);
  EXPECT_EQ(points.kind, CommandKind::points);
  const ToolCommand cut = parse_command_line({"template", "barbar", "askerler"});
  EXPECT_TRUE(cut.window);
  EXPECT_EQ(cut.name, "barbar");
  EXPECT_EQ(cut.subfolder, "askerler");
  EXPECT_FALSE(parse_command_line({"points", "deploy_points", "--set", "1,2"}).window);
}

// Wrong input has to end in a UsageError whose text names the actual cause, not just in some
// failure.
TEST(CommandLineTest, BadCommandLinesAreUsageErrorsWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason_part;
  };
  // Names and subfolders are already checked while parsing, before a device is involved. --replace
  // is refused without --rect and also without a command, although --folder alone is accepted.
  const std::vector<Case> cases = {
      {{"--replace"}, "komut eksik"},
      {{"template", "ileri", "--replace"}, "--replace yalnızca --rect ile"},
      {{"cut"}, "bilinmeyen komut"},
      {{"shot"}, "argüman sayısı"},
      {{"shot", "a.png", "b.png"}, "argüman sayısı"},
      {{"check", "--rect", "1", "2", "3", "4"}, "--rect almaz"},
      {{"template", "ileri", "--rect", "1", "2", "3"}, "değer eksik"},
      {{"template", "ileri", "--rect", "1", "2", "x", "4"}, "tam sayı değil"},
      {{"template", "../ileri", "--rect", "1", "2", "3", "4"}, "şablon adı kabul edilmedi"},
      {{"template", "CON", "--rect", "1", "2", "3", "4"}, "aygıt adı"},
      {{"template", "ileri", "images", "--rect", "1", "2", "3", "4"}, "alt klasör"},
      {{"points", "hero_points", "--set", "1,2"}, "deploy_points olmalı"},
      {{"check", "--server", "localhost"}, "HOST:PORT"},
      {{"check", "--verbose"}, "bilinmeyen seçenek"},
  };
  for (const Case& c : cases) {
    try {
      parse_command_line(c.args);
      // Records the failure without leaving the loop, so the remaining cases still run. An
      // exception of another type is not caught below and fails the test.
      ADD_FAILURE() << ::testing::PrintToString(c.args) << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason_part), std::string::npos)
          << ::testing::PrintToString(c.args) << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace ravelin::capture
