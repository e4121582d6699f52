// The steps every run shares: what is built and run at each gate, and how any error on the
// way becomes the one connection line.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_adb/run_control/run_sequence.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_ocr.h"
#include "tests/support/scripted_random.h"

namespace ravelin::run_control {
namespace {

constexpr const char* SERIAL = "127.0.0.1:5555";

// Records the steps taken; each step can be made to throw and each gate set.
class RunSequenceTest : public ::testing::Test {
 protected:
  RunSequenceTest() { device_->add_device(SERIAL); }

  // Each call gives a fresh sequence whose steps write into this fixture, so a test can replace
  // one step and still read the rest of the record. stopped_while_connecting stays unset, and the
  // run must do without it.
  RunSequence sequence() {
    RunSequence s;
    s.connect = [this] {
      step("connect");
      return std::make_unique<AdbBridge>(std::make_unique<testing::FakeAdbClient>(device_), SERIAL,
                                         BridgeDeps{clock_, random_});
    };
    s.build_engine = [this](std::unique_ptr<AdbBridge> bridge) {
      step("build");
      EngineDeps deps;
      deps.clock = clock_;
      deps.random = random_;
      deps.ocr = std::make_shared<testing::ScriptedOcr>();
      // The bridge passes into the engine. The engine's log goes nowhere, so lines_ holds only
      // what connect_build_run itself reports.
      built_ = std::make_shared<RavelinAdb>(
          EngineSettings{}, [](std::string_view) {}, std::move(bridge), std::move(deps));
      return built_;
    };
    // Stores the engine even when it answers false; false only means that the engine must not be
    // run.
    s.keep_engine = [this](const std::shared_ptr<RavelinAdb>& engine) {
      step("keep");
      kept_ = engine;
      return keep_answer_;
    };
    s.run_engine = [this](RavelinAdb& engine) {
      step("run");
      ran_ = &engine;
    };
    return s;
  }

  void step(const std::string& name) {
    // Recorded before the throw, so a failing step is the last name in steps_.
    steps_.push_back(name);
    if (name == failing_step_) throw std::runtime_error(name + " bozuldu");
  }
  // True means the run ended or was stopped at a gate, false that a step threw.
  bool run(const RunSequence& s) {
    return connect_build_run(s, [this](std::string_view line) { lines_.emplace_back(line); });
  }

  std::shared_ptr<testing::FakeAdbState> device_ = std::make_shared<testing::FakeAdbState>();
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<testing::ScriptedRandom> random_ = std::make_shared<testing::ScriptedRandom>();
  std::string failing_step_;
  bool keep_answer_ = true;
  std::vector<std::string> steps_;
  std::vector<std::string> lines_;
  std::shared_ptr<RavelinAdb> built_;
  std::shared_ptr<RavelinAdb> kept_;
  // Used only for comparing addresses; built_ keeps the engine alive.
  RavelinAdb* ran_ = nullptr;
};

TEST_F(RunSequenceTest, RunsTheEngineItBuiltAndKept) {
  EXPECT_TRUE(run(sequence()));
  EXPECT_EQ(steps_, (std::vector<std::string>{"connect", "build", "keep", "run"}));
  ASSERT_NE(built_, nullptr);
  EXPECT_EQ(kept_, built_);
  EXPECT_EQ(ran_, built_.get());
  EXPECT_TRUE(lines_.empty());
}

TEST_F(RunSequenceTest, EachGateStopsTheRunWhereItStandsWithoutAnError) {
  RunSequence stopped_connecting = sequence();
  // Asked after connect and before build, so a stop here leaves the engine unbuilt.
  stopped_connecting.stopped_while_connecting = [this] {
    steps_.emplace_back("gate");
    return true;
  };
  EXPECT_TRUE(run(stopped_connecting));
  EXPECT_EQ(steps_, (std::vector<std::string>{"connect", "gate"}));
  EXPECT_EQ(built_, nullptr);

  steps_.clear();
  RunSequence going_on = sequence();
  going_on.stopped_while_connecting = [] { return false; };
  // The second gate is the answer of keep_engine: the engine is built and kept, but not run.
  keep_answer_ = false;
  EXPECT_TRUE(run(going_on));
  EXPECT_EQ(steps_, (std::vector<std::string>{"connect", "build", "keep"}));
  EXPECT_EQ(kept_, built_);
  EXPECT_EQ(ran_, nullptr);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(RunSequenceTest, AnErrorInAnyStepIsTheOneConnectionLine) {
  const std::vector<std::string> all = {"connect", "build", "keep", "run"};
  for (std::size_t at = 0; at < all.size(); ++at) {
    steps_.clear();
    lines_.clear();
    failing_step_ = all[at];
    EXPECT_FALSE(run(sequence())) << failing_step_;
    // The steps up to and including the failing one: for at = 1 that is connect and build.
    EXPECT_EQ(steps_, std::vector<std::string>(all.begin(), all.begin() + at + 1));
    // Errors from building, keeping or running the engine are reported with the same connection
    // line as a failed connect.
    EXPECT_EQ(lines_,
              std::vector<std::string>{"❌ Bağlantı kurulamadı: " + failing_step_ + " bozuldu"});
  }
}

TEST_F(RunSequenceTest, AnErrorOfNoStandardTypeStillGetsItsLine) {
  RunSequence s = sequence();
  // The return type is written out because a lambda that only throws would return void and not fit
  // connect.
  s.connect = []() -> std::unique_ptr<AdbBridge> { throw 42; };
  EXPECT_FALSE(run(s));
  // An int carries no message, so a fixed text takes its place.
  EXPECT_EQ(lines_, std::vector<std::string>{"❌ Bağlantı kurulamadı: unknown error"});
}

}  // namespace
}  // namespace ravelin::run_control
