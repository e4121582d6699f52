/*
 * Checks the test picture, the app that shows it and the registry that makes apps by name. The
 * picture tests call draw_test_pattern directly, while the app tests start from pattern_options
 * without an event log and change single fields to provoke refusals. The last test registers an
 * app of its own to see what make_app passes to a factory.
 */
#include "devsim/test_pattern_app.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "devsim/app_factory.h"
#include "devsim/packages.h"

namespace devsim {
namespace {

TEST(TestPattern, DependsOnlyOnSizeAndSeed) {
  cv::Mat a = draw_test_pattern(400, 300, 5);
  EXPECT_EQ(cv::norm(a, draw_test_pattern(400, 300, 5), cv::NORM_INF), 0);
  EXPECT_GT(cv::norm(a, draw_test_pattern(400, 300, 6), cv::NORM_INF), 0);
  EXPECT_EQ(a.type(), CV_8UC3);
  EXPECT_EQ(a.size(), cv::Size(400, 300));
  // The grid: white lines every 100 px, gradients between them.
  EXPECT_EQ(a.at<cv::Vec3b>(150, 200), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(a.at<cv::Vec3b>(200, 150), cv::Vec3b(255, 255, 255));
  // Channel 0 is blue and grows from left to right; channel 1 is green and grows from top to
  // bottom.
  EXPECT_LT(a.at<cv::Vec3b>(50, 10)[0], a.at<cv::Vec3b>(50, 390)[0]);
  EXPECT_LT(a.at<cv::Vec3b>(10, 50)[1], a.at<cv::Vec3b>(290, 50)[1]);
}

TEST(TestPattern, TinyScreensAreDrawnWithoutOverrun) {
  // The first three sizes are smaller than one 100 px grid cell in both directions; the last is
  // narrow but many cells high.
  for (cv::Size size : {cv::Size(1, 1), cv::Size(10, 3), cv::Size(64, 64), cv::Size(65, 2000)}) {
    SCOPED_TRACE(size);
    cv::Mat frame = draw_test_pattern(size.width, size.height, 99);
    EXPECT_EQ(frame.size(), size);
  }
}

TEST(TestPatternApp, OnlyTheGamePackageRunsAfterItWasLaunched) {
  TestPatternApp app(testing::pattern_options(100, 100, 3, nullptr));
  EXPECT_FALSE(app.pid_of(CLASH_PACKAGE));
  app.launch("com.example.other");
  EXPECT_FALSE(app.pid_of("com.example.other"));
  app.launch(CLASH_PACKAGE);
  EXPECT_TRUE(app.pid_of(CLASH_PACKAGE));
  // False means that the app does not know the command.
  EXPECT_FALSE(app.control("popup"));
  EXPECT_TRUE(app.control("crash-game"));
  EXPECT_FALSE(app.pid_of(CLASH_PACKAGE));
}

TEST(TestPatternApp, RefusesSettingsItDoesNotHave) {
  AppOptions options = testing::pattern_options(10, 10, 0, nullptr);
  options.settings["drop_loss"] = "0.5";
  EXPECT_THROW(make_app(options), std::invalid_argument);
}

TEST(AppFactory, MakesRegisteredAppsByName) {
  AppOptions options = testing::pattern_options(120, 80, 1, nullptr);
  auto app = make_app(options);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->frame().size(), cv::Size(120, 80));

  options.name = "no-such-app";
  EXPECT_THROW(make_app(options), std::invalid_argument);

  // A minimal app whose one colour, 1, 2, 3, shows later which factory made it.
  struct Blank final : SimApp {
    cv::Mat frame() override { return cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3)); }
    void tap(int, int) override {}
    void swipe(int, int, int, int, int) override {}
    std::optional<int> pid_of(const std::string&) override { return std::nullopt; }
    void launch(const std::string&) override {}
    bool control(const std::string&) override { return false; }
  };
  EventLog* seen_events = nullptr;
  // The factory refers to the local seen_events, so it may be called only while this test runs.
  ASSERT_TRUE(register_app("blank-for-test", [&](const AppOptions& o) {
    seen_events = o.events;
    return std::make_unique<Blank>();
  }));
  // Refused because the name is taken; the null factory must not replace the first, which make_app
  // calls below.
  EXPECT_FALSE(register_app("blank-for-test", nullptr));  // the first one stays
  EXPECT_TRUE(has_app("blank-for-test"));
  options.name = "blank-for-test";
  EXPECT_EQ(make_app(options)->frame().at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
  // options.events is null here, so make_app must supply a log itself before it calls the factory.
  EXPECT_NE(seen_events, nullptr);  // apps may always log
}

}  // namespace
}  // namespace devsim
