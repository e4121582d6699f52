// The update check end to end against the local HTTPS server, with a stand-in updater.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "gui_adb/update/startup.h"
#include "tests/update/update_check_fixture.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using testing::closed_port;
using testing::read_file;
using testing::varied_bytes;
using testing::write_file;
using Events = std::vector<std::string>;

class UpdateCheckTest : public testing::UpdateCheckFixture {};

// Each turn publishes a complete, correctly signed offer, so the version alone decides whether the
// dialogs open.
TEST_F(UpdateCheckTest, AsksOnlyForANewerVersionQuotingItAsReceived) {
  struct Case {
    std::string version;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.0", false}, {"1.0", false},    {"0.9.9", false}, {"1.0-beta", false},
      {"1.0.1", true},  {"1.0.0.1", true}, {"2", true},      {" 1.1 ", true},
  };
  // Answering no keeps the newer versions from reaching a download, so the two checks after the
  // loop hold for every case.
  answer_yes = false;
  for (const auto& c : cases) {
    SCOPED_TRACE("remote version '" + c.version + "'");
    events.clear();
    offer(c.version);
    EXPECT_FALSE(run_check());
    if (c.newer)
      EXPECT_EQ(events, (Events{"open", question(c.version), "close"}));
    else
      EXPECT_EQ(events, Events{});
  }
  EXPECT_FALSE(archive_requested());
  EXPECT_FALSE(fs::exists(archive));
}

TEST_F(UpdateCheckTest, NothingToOfferAsksNothing) {
  offer("1.1");
  // offer() keeps the signature to itself, but signing leaves it beside the signed copy, so it can
  // be read back and put into other records.
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  struct Case {
    std::string name;
    nlohmann::json record;
  };
  // Each record is valid but for one field, so that field alone must be what stops the check. An
  // empty download URL counts the same as none.
  const Case cases[] = {
      {"no download URL", {{"version", "1.1"}, {"minisig", minisig}}},
      {"empty download URL", {{"version", "1.1"}, {"download_url", ""}, {"minisig", minisig}}},
      {"no signature", {{"version", "1.1"}, {"download_url", url("archive.zip")}}},
      {"no version", {{"download_url", url("archive.zip")}, {"minisig", minisig}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish_record(c.record);
    EXPECT_FALSE(run_check());
    // The events are not cleared between turns: a single one in any turn would fail this line.
    EXPECT_EQ(events, Events{});
  }
  EXPECT_FALSE(archive_requested());
}

TEST_F(UpdateCheckTest, WithoutTheUpdaterFileTheUserIsNotAsked) {
  offer("1.1");
  // The offer itself is good and newer, so only the absent updater can explain the silence. Not
  // even the hidden window is opened.
  fs::remove(updater);
  EXPECT_FALSE(run_check());
  EXPECT_EQ(events, Events{});
}

TEST_F(UpdateCheckTest, WithoutABuiltInKeyNoUpdateIsEverOffered) {
  offer("1.1");
  // The last key is the real line with its first character cut off, so a near miss must be refused
  // like the others.
  for (const std::string& key :
       {std::string(), std::string("RWQnot-a-key"), keys.public_key_line.substr(1)}) {
    SCOPED_TRACE("key '" + key + "'");
    UpdateCheckConfig c = config();
    c.public_key = key;
    EXPECT_FALSE(check_for_update(c, dialogs()));
  }
  EXPECT_EQ(events, Events{});
  EXPECT_EQ(server->requests(), Events{});  // not even the record is fetched
}

TEST_F(UpdateCheckTest, WithoutAServerUrlNothingIsFetched) {
  offer("1.1");
  UpdateCheckConfig c = config();
  // The key stays valid here, so the cleared URL is the only reason to stop before the first
  // request.
  c.server_url.clear();
  EXPECT_FALSE(check_for_update(c, dialogs()));
  EXPECT_EQ(events, Events{});
  EXPECT_EQ(server->requests(), Events{});
}

TEST_F(UpdateCheckTest, AnswerNoDownloadsNothing) {
  offer("1.1");
  answer_yes = false;
  EXPECT_FALSE(run_check());
  EXPECT_EQ(events, (Events{"open", question("1.1"), "close"}));
  EXPECT_FALSE(archive_requested());
  EXPECT_FALSE(fs::exists(archive));
  // With a deadline of zero updater_run looks once and does not wait. A start through config()
  // would also have left "launch" among the events compared above.
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

// The one path on which check_for_update returns true: the archive is complete, its signature
// holds and the updater has been started.
TEST_F(UpdateCheckTest, AcceptedUpdateIsDownloadedVerifiedAndHandedOver) {
  offer("1.1.0");
  EXPECT_TRUE(run_check());
  // The progress window shows every byte; the hidden window is closed before the updater
  // starts.
  Events expected = downloaded("1.1.0", 700'000, 700'000);
  expected.insert(expected.end(), {"close", "launch"});
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The fixture puts a 0 into progress before any download, so more than 3 entries means at least
  // three reports from the download itself.
  EXPECT_GT(progress.size(), 3u);
  EXPECT_EQ(read_file(archive), archive_bytes);
  EXPECT_EQ(updater_run(),
            (Events{fs::current_path().string(), archive.string(), program.string()}));
}

TEST_F(UpdateCheckTest, HandOverEndsStartUpWithStatusZeroWithoutThePanel) {
  offer("1.1.0");
  Events steps;
  const int status = run_startup({
      .apply_dark_appearance = [&] { steps.push_back("dark"); },
      .check_for_update =
          [&](const fs::path& folder) {
            steps.push_back("check in " + folder.string());
            // The folder passed in is only noted. The check works on the fixture's temporary
            // program folder, so the real one is never written to.
            return check_for_update(config(), dialogs());
          },
      .run_panel = [&](const fs::path&) { steps.push_back("panel"); },
  });
  EXPECT_EQ(status, 0);
  // No "panel" step may follow, since the hand-over ends the start-up.
  EXPECT_EQ(steps, (Events{"dark", "check in " + platform::program_folder().string()}));
  EXPECT_EQ(updater_run(),
            (Events{fs::current_path().string(), archive.string(), program.string()}));
}

TEST_F(UpdateCheckTest, ARedirectedRecordAndArchiveAreFollowed) {
  offer("1.1.0");
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  publish_record(
      {{"version", "1.1.0"}, {"download_url", url("redirect/archive.zip")}, {"minisig", minisig}});
  UpdateCheckConfig c = config();
  // The record is now reached through a redirect too, not just the archive it names.
  c.server_url = server->url() + "/redirect";
  EXPECT_TRUE(check_for_update(c, dialogs()));
  EXPECT_EQ(read_file(archive), archive_bytes);
  // Three lines: the working folder, the archive and the program folder.
  EXPECT_EQ(updater_run().size(), 3u);
}

TEST_F(UpdateCheckTest, AFailedDownloadShowsItsErrorAndOpensThePanel) {
  offer("1.1.0");
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  const std::string port = std::to_string(server->port());
  struct Case {
    std::string name;
    std::string download_url;
    std::string error;  // the start of the dialog's text
  };
  // Only the 404 case fixes the whole message. The others give just the common prefix, and the
  // size check in the loop then requires some reason after it.
  const Case cases[] = {
      {"404", url("missing.zip"),
       "İndirme başarısız: HTTP 404 Not Found for url: " + url("missing.zip")},
      {"plain http URL", "http://127.0.0.1:" + port + "/archive.zip", "İndirme başarısız: "},
      {"redirect to plain http", url("plain-redirect/archive.zip"), "İndirme başarısız: "},
      {"server gone", "https://127.0.0.1:" + std::to_string(closed_port()) + "/archive.zip",
       "İndirme başarısız: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew each turn, so that the last check in the loop can show that a failed download
    // leaves a file already at that path as it was.
    write_file(archive, "an earlier partial download");
    events.clear();
    publish_record({{"version", "1.1.0"}, {"download_url", c.download_url}, {"minisig", minisig}});
    EXPECT_FALSE(run_check());
    ASSERT_EQ(events.size(), 6u);
    // The first four events end with "progress closed at 0": the user had accepted and the window
    // was open, but no byte ever arrived. The error and the close make six.
    EXPECT_EQ(Events(events.begin(), events.begin() + 4), downloaded("1.1.0", 700'000, 0));
    EXPECT_TRUE(events[4].starts_with("error Güncelleme Hatası | " + c.error)) << events[4];
    EXPECT_GT(events[4].size(),
              std::string("error Güncelleme Hatası | İndirme başarısız: ").size());
    EXPECT_EQ(events[5], "close");
    EXPECT_EQ(read_file(archive), "an earlier partial download");  // never touched
  }
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

TEST_F(UpdateCheckTest, AnArchiveThatCannotBeWrittenIsAFailedDownload) {
  offer("1.1.0");
  // A folder cannot be opened as a file by any user, root included, so the failure does not depend
  // on who runs the tests.
  fs::create_directories(archive);  // a folder in the archive's place
  EXPECT_FALSE(run_check());
  ASSERT_EQ(events.size(), 6u);
  EXPECT_TRUE(events[4].starts_with("error Güncelleme Hatası | İndirme başarısız: cannot create " +
                                    archive.string()))
      << events[4];
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

// The signature and its trusted comment are checked before the user is asked. A refusal therefore
// opens the dialogs only to show the error, with no question and no progress window.
TEST_F(UpdateCheckTest, ARecordWhoseSignatureIsRefusedAsksNothingAndFetchesNothing) {
  const testing::MinisignKeys stranger = testing::make_minisign_keys(temp / "keys", "stranger");
  const std::string bytes = varied_bytes(300'000, 5);
  const std::string size = std::to_string(bytes.size());
  struct Case {
    std::string name;
    std::string signed_version;
    const testing::MinisignKeys* signer;
    std::string comment;  // empty: the release tool's
    std::string reason;
  };
  // Every record claims 1.1.0. In the replay case the signed comment reads version:1.0.5,
  // size:300000 and file:archive.zip, so a genuine signature is refused for its version. Where a
  // comment is given, it replaces the release tool's whole text.
  const Case cases[] = {
      {"another key", "1.1.0", &stranger, "",
       "signed with another key (key id " + stranger.key_id + ", expected " + keys.key_id + ")"},
      {"old archive replayed as newer", "1.0.5", &keys, "",
       "the archive is signed for version 1.0.5, not 1.1.0"},
      {"no version signed", "1.1.0", &keys, "size:" + size,
       "the signature names no single version"},
      // Made by the release tool before it signed the size: refused, never fetched unbounded.
      {"no size signed", "1.1.0", &keys, "version:1.1.0\tfile:archive.zip",
       "the signature names no single archive size"},
      {"size not a number", "1.1.0", &keys, "version:1.1.0\tsize:300k",
       "the signature names no single archive size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    // An empty comment becomes nullopt, which makes publish_archive fall back to release_comment.
    const std::string minisig =
        publish_archive("archive.zip", bytes, c.signed_version, *c.signer,
                        c.comment.empty() ? std::nullopt : std::optional(c.comment));
    publish_record(
        {{"version", "1.1.0"}, {"download_url", url("archive.zip")}, {"minisig", minisig}});
    EXPECT_FALSE(run_check());
    EXPECT_EQ(events, (Events{"open", "error Güncelleme Hatası | İndirme başarısız: " + c.reason,
                              "close"}));
  }

  // Texts that are no signature, or whose trusted comment was changed, fail the same way.
  const std::string good = publish_archive("archive.zip", bytes, "1.1.0", keys);
  std::string altered = good;
  // 13 is the length of "version:1.1.0", so only the last digit changes and the rest of the
  // signature text stays as made. minisign signs the trusted comment as well, which is how the
  // change is noticed.
  altered.replace(altered.find("version:1.1.0"), 13, "version:1.1.1");
  const std::pair<std::string, std::string> texts[] = {
      {"untrusted comment: x\nnot a signature\n", "the signature is not in minisign's format"},
      {altered, "the signature's trusted comment has been altered"},
  };
  for (const auto& [text, reason] : texts) {
    SCOPED_TRACE(reason);
    events.clear();
    // The record says 1.1.1 to agree with the altered comment; otherwise a version mismatch could
    // be the reason for refusal instead.
    publish_record({{"version", "1.1.1"}, {"download_url", url("archive.zip")}, {"minisig", text}});
    EXPECT_FALSE(run_check());
    EXPECT_EQ(events,
              (Events{"open", "error Güncelleme Hatası | İndirme başarısız: " + reason, "close"}));
  }
  EXPECT_FALSE(archive_requested());
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

TEST_F(UpdateCheckTest, ADownloadedArchiveThatIsNotTheSignedOneIsDeletedAndNeverHandedOver) {
  const std::string good_bytes = varied_bytes(400'000, 5);
  std::string tampered = good_bytes;
  // Flipping one bit keeps the size at 400000, so the size limit cannot catch the change and only
  // the signature can.
  tampered[123'456] = static_cast<char>(tampered[123'456] ^ 0x20);
  const std::string minisig = publish_archive("archive.zip", good_bytes, "1.1.0", keys);
  // Must come after publish_archive, which has just served the good bytes under the same name.
  serve("archive.zip", tampered);
  publish_record(
      {{"version", "1.1.0"}, {"download_url", url("archive.zip")}, {"minisig", minisig}});
  EXPECT_FALSE(run_check());
  // All 400000 bytes arrive and the progress window closes before the error: the signature over
  // the contents can only be checked on the whole file.
  Events expected = downloaded("1.1.0", 400'000, 400'000);
  expected.insert(expected.end(),
                  {"error Güncelleme Hatası | İndirme başarısız: the signature does not match the "
                   "archive",
                   "close"});
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

TEST_F(UpdateCheckTest, AnEndlessArchiveIsStoppedAtItsSignedSizeAndNothingIsLeft) {
  offer("1.1.0");
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  // The signature still names 700000 bytes, and that signed number, not anything the server says,
  // is the limit on the download.
  publish_record(
      {{"version", "1.1.0"}, {"download_url", url("endless/archive.zip")}, {"minisig", minisig}});
  EXPECT_FALSE(run_check());
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[4], "error Güncelleme Hatası | İndirme başarısız: the archive at " +
                           url("endless/archive.zip") +
                           " is larger than its signed size of 700000 bytes");
  // A bound and not an equality, because the last count reported before the stop may fall short of
  // the limit.
  EXPECT_LE(progress.back(), 700'000u);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

TEST_F(UpdateCheckTest, ACancelledDownloadIsRemovedAndEndsLikeANo) {
  offer("1.1.0");
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  // In pieces, so that the user sees some of it come before cancelling.
  publish_record({{"version", "1.1.0"},
                  {"download_url", url("trickle/8/0.05/archive.zip")},
                  {"minisig", minisig}});
  // The recording window goes on while received is below this: a report of 0 bytes continues (0 <
  // 1), and the first report with any data cancels.
  cancel_at_bytes = 1;
  EXPECT_FALSE(run_check());
  ASSERT_EQ(events.size(), 5u);
  // events[3] holds the byte count at the cancel, which depends on how the data arrives, so it is
  // left out and the count is checked as a range below.
  EXPECT_EQ(Events(events.begin(), events.begin() + 3),
            (Events{"open", question("1.1.0"), "progress of 700000"}));
  EXPECT_EQ(events[4], "close");  // no error box
  EXPECT_GT(progress.back(), 0u);
  EXPECT_LT(progress.back(), 700'000u);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

TEST_F(UpdateCheckTest, ARecordThatTricklesInEndsTheCheckAtItsDeadline) {
  offer("1.1.0");
  UpdateCheckConfig c = config();
  // Pieces every 0.25 s never wait long enough for the 6 s bound on each wait.
  c.server_url = server->url() + "/trickle/40/0.25";
  // This limits the whole fetch of the record, however steadily the pieces come.
  c.record_deadline = Seconds(1.5);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(check_for_update(c, dialogs()));
  const Seconds took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(events, Events{});
  // The lower bound shows that the check really waited for its deadline of 1.5 s. The upper one
  // leaves room for a slow machine yet stays under the 6 s bound, so that bound cannot be what
  // ended it.
  EXPECT_GE(took.count(), 1.4);
  EXPECT_LT(took.count(), 4.0);

  // The same slow record within the deadline is read.
  c.server_url = server->url() + "/trickle/3/0.2";
  // c keeps its 1.5 s deadline for the second check, and answering no ends that check at the
  // question, without a download.
  answer_yes = false;
  EXPECT_FALSE(check_for_update(c, dialogs()));
  EXPECT_EQ(events, (Events{"open", question("1.1.0"), "close"}));
}

// Until a usable record has been read there is nothing to tell the user, so each of these failures
// must return false without opening the dialogs.
TEST_F(UpdateCheckTest, EveryOtherFailureIsSilent) {
  offer("1.1.0");
  const std::string minisig = read_file(temp / "signing" / "archive.zip.minisig");
  const nlohmann::json good = {
      {"version", "1.1.0"}, {"download_url", url("archive.zip")}, {"minisig", minisig}};
  // A second authority that did not sign the server's certificate. Trusting only its bundle makes
  // the TLS connection fail although the record itself is good.
  testing::TestPki stranger(temp / "stranger-pki");

  struct Case {
    std::string name;
    std::string body;  // served as the record; empty: none at all
    std::string server_url;
    std::string ca_bundle;
  };
  nlohmann::json oversized = good;
  // The padding alone is 1 MiB, so the other fields push the record over the limit while it stays
  // valid JSON.
  oversized["padding"] = std::string(1024 * 1024, 'x');
  // In this and the next two records the field is present but holds a number, so reading it as a
  // string must end in silence and not in an escaping exception.
  nlohmann::json numeric_version = good;
  numeric_version["version"] = 2;
  nlohmann::json numeric_url = good;
  numeric_url["download_url"] = 5;
  nlohmann::json numeric_signature = good;
  numeric_signature["minisig"] = 5;
  const std::string ca = pki->ca_bundle().string();
  const std::string nowhere = "https://127.0.0.1:" + std::to_string(closed_port());
  const Case cases[] = {
      {"no record", "", server->url(), ca},
      {"status 500", good.dump(), server->url() + "/status/500", ca},
      {"not JSON", "version 1.1.0", server->url(), ca},
      {"not an object", "[\"1.1.0\"]", server->url(), ca},
      {"version of another type", numeric_version.dump(), server->url(), ca},
      {"URL of another type", numeric_url.dump(), server->url(), ca},
      {"signature of another type", numeric_signature.dump(), server->url(), ca},
      {"record larger than 1 MiB", oversized.dump(), server->url(), ca},
      {"certificate of an unknown authority", good.dump(), server->url(),
       stranger.ca_bundle().string()},
      {"no network at all", good.dump(), nowhere, ca},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // offer() has already published a record, so the case without one has to remove that file.
    if (c.body.empty())
      fs::remove(www / "version");
    else
      serve("version", c.body);
    // Built afresh each turn, so no server or bundle carries over from the case before.
    UpdateCheckConfig config_now = config();
    config_now.server_url = c.server_url;
    config_now.ca_bundle = c.ca_bundle;
    EXPECT_FALSE(check_for_update(config_now, dialogs()));
    EXPECT_EQ(events, Events{});
  }
  EXPECT_FALSE(archive_requested());
}

TEST_F(UpdateCheckTest, AnUpdaterThatWillNotStartLeavesTheArchiveAndSaysNothing) {
  offer("1.1.0");
  // The file still exists, so the check goes ahead and asks; the failure comes only when the
  // updater is started.
  fs::permissions(updater, fs::perms(0644));  // present, but not runnable (even by root)
  EXPECT_FALSE(run_check());
  Events expected = downloaded("1.1.0", 700'000, 700'000);
  // The fixture notes "launch" before it tries to start the program, so the event appears although
  // the start fails.
  expected.insert(expected.end(), {"close", "launch"});
  EXPECT_EQ(events, expected);
  // The archive has passed its signature check by then, and it stays in place with all its bytes.
  EXPECT_EQ(read_file(archive), archive_bytes);
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), Events{});
}

}  // namespace
}  // namespace ravelin::update
