// The HTTPS client against the local server: verification, redirects, https only, the bound
// on each wait for data, and the download's status check before the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui_adb/update/https_client.h"
#include "tests/update/https_fixture.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using testing::closed_port;
using testing::HttpsTestServer;
using testing::read_file;
using testing::varied_bytes;
using testing::write_file;

// 1 MiB, well above the largest body read with it, 4000 bytes, so the size limit plays no part in
// those tests.
constexpr std::size_t ANY_SIZE = 1 << 20;

class HttpsClientTest : public testing::HttpsFixture {
 protected:
  // Without a deadline only each wait for data is bounded, and a transfer may last as long as it
  // likes.
  HttpsOptions options(Seconds timeout = Seconds(6),
                       std::optional<Seconds> deadline = std::nullopt) const {
    return {.ca_bundle = pki->ca_bundle().string(), .timeout = timeout, .deadline = deadline};
  }

  // The error's message, or "<no error>".
  template <typename Call>
  std::string error_of(Call call) {
    // Only HttpsError becomes text. An exception of another type leaves the helper and fails the
    // test.
    try {
      call();
    } catch (const HttpsError& e) {
      return e.what();
    }
    return "<no error>";
  }
};

// The text is worked out once: an error that changed between two runs would show the wrong one.
#define EXPECT_CONTAINS(text, piece)                                            \
  do {                                                                          \
    const std::string contains_text_(text);                                     \
    EXPECT_NE(contains_text_.find(piece), std::string::npos) << contains_text_; \
  } while (false)

// An HTTP error status is an ordinary answer for https_get, returned with its status, while
// https_download turns it into an error.
TEST_F(HttpsClientTest, GetsTheAnswerWithItsStatusAfterRedirects) {
  serve("version", R"({"version": "1.1.0"})");
  const auto direct = https_get(url("version"), options(), ANY_SIZE);
  EXPECT_EQ(direct.status, 200);
  EXPECT_EQ(direct.body, R"({"version": "1.1.0"})");

  const auto redirected = https_get(url("redirect/redirect/version"), options(), ANY_SIZE);
  EXPECT_EQ(redirected.status, 200);
  EXPECT_EQ(redirected.body, R"({"version": "1.1.0"})");

  const auto missing = https_get(url("nothing-here"), options(), ANY_SIZE);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(https_get(url("status/503"), options(), ANY_SIZE).status, 503);
  // The server's log shows each hop as a request of its own: /redirect/redirect/version leads to
  // /redirect/version and that to /version.
  EXPECT_EQ(server->requests(),
            (std::vector<std::string>{"/version", "/redirect/redirect/version", "/redirect/version",
                                      "/version", "/nothing-here", "/status/503"}));
}

TEST_F(HttpsClientTest, RefusesServersItCannotVerify) {
  serve("version", "{}");
  // Signed by an authority the client was not given.
  testing::TestPki stranger(temp / "other-pki");
  // Everything but the authority stays as in the working case, so the refusal can only come from
  // the certificate check.
  HttpsOptions other_ca = options();
  other_ca.ca_bundle = stranger.ca_bundle().string();
  EXPECT_CONTAINS(error_of([&] { https_get(url("version"), other_ca, ANY_SIZE); }), "certificate");

  // The right authority, but the certificate names another host.
  HttpsTestServer wrong_name(www, pki->issue("wrong-name", "DNS:other.invalid"),
                             temp / "wrong-name-server");
  EXPECT_CONTAINS(error_of([&] { https_get(wrong_name.url() + "/version", options(), ANY_SIZE); }),
                  "127.0.0.1");

  // The system's store does not know the test authority.
  HttpsOptions system_store = options();
  system_store.ca_bundle.clear();
  // Only the presence of an error is checked here, not its wording.
  EXPECT_NE(error_of([&] { https_get(url("version"), system_store, ANY_SIZE); }), "<no error>");
}

TEST_F(HttpsClientTest, SpeaksHttpsOnlyAlsoAcrossRedirects) {
  serve("version", "{}");
  serve("archive.zip", "zip");
  // The address uses the running server's own port, so the expected message has to come from the
  // scheme being refused, not from a failed connection.
  const std::string plain = "http://127.0.0.1:" + std::to_string(server->port()) + "/version";
  EXPECT_CONTAINS(error_of([&] { https_get(plain, options(), ANY_SIZE); }), "only https");
  EXPECT_CONTAINS(error_of([&] { https_get(url("plain-redirect/version"), options(), ANY_SIZE); }),
                  "only https");

  const fs::path file = temp / "archive.zip";
  EXPECT_CONTAINS(
      error_of([&] { https_download(url("plain-redirect/archive.zip"), file, options()); }),
      "only https");
  // The refusal comes before any body, so the download has not created its file.
  EXPECT_FALSE(fs::exists(file));
  // The https request for the redirect itself is in the log, but its plain target must not be: the
  // client stops before following it.
  for (const auto& request : server->requests()) EXPECT_NE(request, "/archive.zip");
}

TEST_F(HttpsClientTest, ARedirectLoopEndsWithAnError) {
  EXPECT_CONTAINS(error_of([&] { https_get(url("loop"), options(), ANY_SIZE); }), "redirects");
  const fs::path file = temp / "_ravelin_update.zip";
  EXPECT_CONTAINS(error_of([&] { https_download(url("loop"), file, options()); }), "redirects");
  // Redirect answers are never written to the file, even when the client gives up on them.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(server->requests().size(), 2u * 31u);  // each: the first request and 30 redirects
}

TEST_F(HttpsClientTest, NoServerAtAllIsAnError) {
  const std::string nowhere = "https://127.0.0.1:" + std::to_string(closed_port()) + "/version";
  EXPECT_NE(error_of([&] { https_get(nowhere, options(), ANY_SIZE); }), "<no error>");
}

// The limit is inclusive: with 1000 allowed, 1001 bytes are refused and exactly 1000 are returned
// whole.
TEST_F(HttpsClientTest, AnAnswerLargerThanAllowedIsRefused) {
  serve("version", std::string(1001, 'x'));
  EXPECT_CONTAINS(error_of([&] { https_get(url("version"), options(), 1000); }), "larger than");
  serve("version", std::string(1000, 'x'));
  EXPECT_EQ(https_get(url("version"), options(), 1000).body.size(), 1000u);
}

TEST_F(HttpsClientTest, DownloadWritesTheWholeBodyAfterRedirects) {
  const std::string archive = varied_bytes(1'500'000);
  serve("archive.zip", archive);
  const fs::path file = temp / "program" / "_ravelin_update.zip";
  // The folder is made here first, as the download is only asked to write the file in it.
  fs::create_directories(file.parent_path());
  // The older content must be gone afterwards, not merely overwritten at its start.
  write_file(file, "an older archive");
  https_download(url("redirect/archive.zip"), file, options());
  EXPECT_EQ(read_file(file), archive);

  // An empty body is a successful download too, and has to cut the 1,500,000 bytes of the previous
  // one down to nothing.
  serve("empty.zip", "");
  https_download(url("empty.zip"), file, options());
  EXPECT_EQ(read_file(file), "");
}

// The status is looked at before the first write, so a failed download leaves an earlier file byte
// for byte as it was.
TEST_F(HttpsClientTest, AnErrorStatusFailsTheDownloadBeforeTheFileIsTouched) {
  const fs::path file = temp / "_ravelin_update.zip";
  write_file(file, "previous partial archive");
  struct Case {
    std::string path;
    std::string message;
  };
  // The messages are compared whole. After a redirect they name the final address, so
  // redirect/missing.zip reports missing.zip. Status 599 has no standard reason phrase, and its
  // message goes straight from the number to "for url".
  const Case cases[] = {
      {"missing.zip", "HTTP 404 Not Found for url: " + url("missing.zip")},
      {"redirect/missing.zip", "HTTP 404 Not Found for url: " + url("missing.zip")},
      {"status/400", "HTTP 400 Bad Request for url: " + url("status/400")},
      {"status/599", "HTTP 599 for url: " + url("status/599")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(error_of([&] { https_download(url(c.path), file, options()); }), c.message);
    EXPECT_EQ(read_file(file), "previous partial archive");
  }
  // Statuses below 400 are no failure: the body is the download.
  https_download(url("status/203"), file, options());
  // The earlier partial archive is replaced now, which also shows that the checks above did not
  // pass merely because the file could not be written.
  EXPECT_EQ(read_file(file), "status page\n");
}

// The time-outs bound each wait for data, not the whole transfer: measured with a bound of
// 1 s and 2 s rather than the real 6 s and 60 s.
TEST_F(HttpsClientTest, AWaitForDataLongerThanTheBoundFails) {
  serve("version", "{}");
  serve("archive.zip", varied_bytes(4000));
  // The server holds back its answer for 4 s against a bound of 1 s, so the wait for the first
  // byte is bounded as well.
  EXPECT_CONTAINS(
      error_of([&] { https_get(url("slow-start/4/version"), options(Seconds(1)), ANY_SIZE); }),
      "timed out: no data for 1 s");
  const fs::path file = temp / "_ravelin_update.zip";
  // Here the pause comes after part of the body has arrived.
  EXPECT_CONTAINS(
      error_of([&] { https_download(url("slow/4/archive.zip"), file, options(Seconds(1))); }),
      "timed out: no data for 1 s");
  EXPECT_TRUE(fs::exists(file));  // the part that came stays
}

TEST_F(HttpsClientTest, ATransferLongerThanTheBoundGoesOnWhileDataKeepsComing) {
  const std::string archive = varied_bytes(6000);
  serve("archive.zip", archive);
  const fs::path file = temp / "_ravelin_update.zip";
  const auto start = std::chrono::steady_clock::now();
  // Seven pieces 0.5 s apart take about 3 s in all, yet no single wait comes near the bound of 2
  // s.
  https_download(url("trickle/7/0.5/archive.zip"), file, options(Seconds(2)));
  const Seconds took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(read_file(file), archive);
  // Guards the test itself: a transfer that finished within 2 s would prove nothing about the
  // bound.
  EXPECT_GT(took.count(), 2.0);  // longer than the bound as a whole
}

// A deadline bounds the whole transfer however often data comes: 40 pieces 0.25 s apart
// against a bound of 1.5 s (the check's is 15 s).
TEST_F(HttpsClientTest, ADeadlineEndsATransferThatKeepsTrickling) {
  serve("version", varied_bytes(4000));
  const auto start = std::chrono::steady_clock::now();
  // The bound on each wait is 6 s and data comes every 0.25 s, so only the deadline can end this
  // transfer.
  EXPECT_CONTAINS(error_of([&] {
                    https_get(url("trickle/40/0.25/version"), options(Seconds(6), Seconds(1.5)),
                              ANY_SIZE);
                  }),
                  "timed out: not done within 1.5 s");
  const Seconds took = std::chrono::steady_clock::now() - start;
  // Slightly under 1.5 s to allow for timer slack. Left alone the transfer would need close to 10
  // s, so ending within 4 s shows that the deadline cut it off.
  EXPECT_GE(took.count(), 1.4);
  EXPECT_LT(took.count(), 4.0);
  // Also while the server has not even answered yet.
  EXPECT_CONTAINS(error_of([&] {
                    // The server stays quiet for 4 s, less than the 6 s allowed for a wait, so
                    // again it is the deadline of 1 s that fires.
                    https_get(url("slow-start/4/version"), options(Seconds(6), Seconds(1)),
                              ANY_SIZE);
                  }),
                  "timed out: not done within 1 s");
  // Within the deadline the answer is read whole.
  EXPECT_EQ(https_get(url("trickle/3/0.1/version"), options(Seconds(6), Seconds(3)), ANY_SIZE)
                .body.size(),
            4000u);
}

// max_bytes is the largest size still accepted: a body of exactly 300,000 bytes passes, and the
// same body fails at 299,999.
TEST_F(HttpsClientTest, ADownloadStopsAtItsFirstByteTooMany) {
  const std::string archive = varied_bytes(300'000);
  serve("archive.zip", archive);
  const fs::path file = temp / "_ravelin_update.zip";
  std::uint64_t last_seen = 0;
  // The function gets the running total, not the size of the latest piece, and returning true lets
  // the download go on.
  const DownloadWatch exact{.max_bytes = 300'000, .progress = [&](std::uint64_t received) {
                              last_seen = received;
                              return true;
                            }};
  https_download(url("archive.zip"), file, options(), exact);
  EXPECT_EQ(read_file(file), archive);
  // The last report has to cover the whole body, so a progress display can reach its end.
  EXPECT_EQ(last_seen, 300'000u);

  for (const std::string path : {"archive.zip", "endless/archive.zip"}) {
    SCOPED_TRACE(path);
    // An empty progress function is allowed: the size limit works without one.
    const DownloadWatch one_short{.max_bytes = 299'999, .progress = {}};
    try {
      https_download(url(path), file, options(), one_short);
      ADD_FAILURE() << "no error";
    } catch (const BodyTooLarge& e) {
      EXPECT_EQ(std::string(e.what()), "the body of " + url(path) + " is larger than 299999 bytes");
    }
  }
}

TEST_F(HttpsClientTest, AProgressFunctionIsToldOfEveryByteAndCanCancel) {
  const std::string archive = varied_bytes(200'000);
  serve("archive.zip", archive);
  const fs::path file = temp / "_ravelin_update.zip";
  std::vector<std::uint64_t> seen;
  const DownloadWatch watch{.max_bytes = UINT64_MAX, .progress = [&](std::uint64_t received) {
                              seen.push_back(received);
                              // Returning false cancels, here at the first total of 50,000 or
                              // more.
                              return received < 50'000;
                            }};
  // The body trickles in over ten pieces, so the cancel lands while much of it is still to come.
  EXPECT_THROW(https_download(url("trickle/10/0.05/archive.zip"), file, options(), watch),
               DownloadCancelled);
  ASSERT_FALSE(seen.empty());
  EXPECT_GE(seen.back(), 50'000u);
  // Short of the full 200,000, so the download really stopped early instead of reporting the
  // cancel after the end.
  EXPECT_LT(seen.back(), 200'000u);
  // is_sorted accepts equal neighbours, which matters because the same total may be reported again
  // while no data comes.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  // While the server keeps quiet the function is still asked, so a cancel is not held up.
  seen.clear();
  // Taken before the download starts, since the function measures its 300 ms from here.
  const auto start = std::chrono::steady_clock::now();
  const DownloadWatch quit{.max_bytes = UINT64_MAX, .progress = [&](std::uint64_t received) {
                             seen.push_back(received);
                             return std::chrono::steady_clock::now() - start <
                                    std::chrono::milliseconds(300);
                           }};
  // The server keeps quiet for 5 s, which is within the default wait of 6 s, so a time-out cannot
  // end the download before the cancel does.
  EXPECT_THROW(https_download(url("slow-start/5/archive.zip"), file, options(), quit),
               DownloadCancelled);
  // Well under the 5 s of silence: a function asked only when data arrives could not have
  // cancelled this early.
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start).count(), 2.5);
  // No body byte had come, so the total reported at the cancel is still 0.
  EXPECT_EQ(seen.back(), 0u);
}

}  // namespace
}  // namespace ravelin::update
