/*
 * Runs the real Tesseract engine on text painted into memory images and checks what comes back:
 * digits, free text, words with boxes, and OcrError when a picture or the language data is
 * unusable. A test paints black on white, hands the image to one TesseractOcr and compares the
 * string, including the newline that closes a block. Several tests make two or more reads on the
 * same object, because the mode of one read must not leak into the next. The language data tests
 * point the reader at temporary folders, so they leave the data in the program folder untouched.
 */
#include "bot_engine_adb/screen/ocr.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "platform/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::TempFolder;
using testing::TextPainter;

// Black text on white, the way the readings hand their prepared images to the OCR.
cv::Mat black_on_white(const std::string& text, int height = 40, cv::Size size = {520, 90}) {
  // The painter draws in colour, so the grey canvas goes to BGR and back. With the defaults the
  // text starts at x 20 and y (90 - 40) / 2 = 25, which keeps a white margin around it.
  cv::Mat image(size, CV_8UC1, cv::Scalar(255));
  TextPainter painter;
  cv::Mat colour;
  cv::cvtColor(image, colour, cv::COLOR_GRAY2BGR);
  painter.draw(colour, text, {20, (size.height - height) / 2}, height, cv::Scalar::all(0));
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

TEST(SingleThreadOcr, IsInForceInThisProcess) {
  // main() re-executed the test program with the variable set, so the OpenMP runtime that
  // Tesseract loads saw it at start-up.
  const char* value = std::getenv("OMP_THREAD_LIMIT");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "1");
  EXPECT_TRUE(single_thread_ocr_in_force());
  using ThreadLimit = int (*)();
  // The lookup covers only libraries already loaded into the process. Without an OpenMP runtime it
  // gives null and this check is skipped, leaving the environment checks above.
  if (auto limit = reinterpret_cast<ThreadLimit>(dlsym(RTLD_DEFAULT, "omp_get_thread_limit"))) {
    EXPECT_EQ(limit(), 1);
  }
}

TEST(TesseractOcr, ReadsDigitsOfABlock) {
  TesseractOcr ocr;
  EXPECT_EQ(ocr.digits(black_on_white("4515407")), "4515407\n");
}

TEST(TesseractOcr, DigitModeAdmitsNoOtherCharacters) {
  TesseractOcr ocr;
  // The engine may drop the x or take it for a digit, so both "13" and "813" would pass. Only the
  // absence of the letter and the presence of "13" are fixed.
  const std::string text = ocr.digits(black_on_white("x13"));
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_NE(text.find("13"), std::string::npos) << text;
}

TEST(TesseractOcr, FreeTextIsNotRestrictedAfterADigitRead) {
  // One object serves both reads on purpose: if the digit restriction outlived the first call, the
  // letters of the second picture could not come back.
  TesseractOcr ocr;
  (void)ocr.digits(black_on_white("2024"));
  EXPECT_EQ(ocr.text(black_on_white("FARKLI BIRIM")), "FARKLI BIRIM\n");
}

TEST(TesseractOcr, WordsComeWithTheirBoxes) {
  // This constructor takes rows before columns, so the canvas is 900 wide and 120 high. The wide
  // gap between x 40 and x 560 keeps the two words apart.
  cv::Mat image(120, 900, CV_8UC1, cv::Scalar(255));
  cv::Mat colour;
  cv::cvtColor(image, colour, cv::COLOR_GRAY2BGR);
  TextPainter painter;
  painter.draw(colour, "Duvar", {40, 40}, 40, cv::Scalar::all(0));
  painter.draw(colour, "Kasaba", {560, 40}, 40, cv::Scalar::all(0));
  cv::cvtColor(colour, image, cv::COLOR_BGR2GRAY);

  TesseractOcr ocr;
  const std::vector<OcrWord> words = ocr.words(image);
  // Stops the test here on a wrong count, since the lines below index both elements.
  ASSERT_EQ(words.size(), 2U);
  EXPECT_EQ(words[0].text, "Duvar");
  EXPECT_EQ(words[1].text, "Kasaba");
  EXPECT_NEAR(words[0].left, 40, 6);
  EXPECT_NEAR(words[1].left, 560, 6);
  EXPECT_NEAR(words[0].top, 40, 12);
  EXPECT_GT(words[0].width, 60);
  EXPECT_GT(words[0].height, 20);
}

TEST(TesseractOcr, ReadsBgrImagesInTheirColours) {
  cv::Mat image(90, 400, CV_8UC3, cv::Scalar(255, 255, 255));
  TextPainter painter;
  painter.draw(image, "8500", {20, 25}, 40, cv::Scalar(255, 0, 0));  // blue on white
  TesseractOcr ocr;
  EXPECT_EQ(ocr.digits(image), "8500\n");
}

TEST(TesseractOcr, MissingLanguageDataIsAClearError) {
  TempFolder empty;
  // Built outside the try block: construction must succeed even though the folder is empty, and
  // the error is due at the first read.
  TesseractOcr ocr({empty.path().string(), "eng"});
  try {
    (void)ocr.digits(black_on_white("1"));
    // Reached only when the read returns normally. An exception of another type passes the handler
    // and fails the test too.
    FAIL() << "no error for missing language data";
  } catch (const OcrError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("eng.traineddata"), std::string::npos) << message;
    EXPECT_NE(message.find(empty.path().string()), std::string::npos) << message;
  }
}

TEST(TesseractOcr, AnUnknownLanguageNamesTheFolderTesseractLookedIn) {
  TesseractOcr ocr({"", "xyz"});
  try {
    (void)ocr.text(black_on_white("1"));
    FAIL() << "no error for a language without data";
  } catch (const OcrError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("xyz.traineddata"), std::string::npos) << message;
    // The file name contains "traineddata" but not "tessdata", so this check can only be met by
    // the folder part of the message.
    EXPECT_NE(message.find("tessdata"), std::string::npos) << message;
  }
}

TEST(TesseractOcr, BrokenLanguageDataIsAClearError) {
  TempFolder folder;
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the reader opens it.
  std::ofstream(folder.path() / "eng.traineddata") << "not a traineddata file";
  TesseractOcr ocr({folder.path().string(), "eng"});
  EXPECT_THROW((void)ocr.text(black_on_white("1")), OcrError);
}

TEST(TesseractOcr, LanguageDataShipsInTheProgramFolder) {
  // The build copies it there; without it an install folder would depend on the system's data.
  const auto bundled = bundled_language_data("eng");
  // Must stop the test when empty, because dereferencing an empty optional is undefined.
  ASSERT_TRUE(bundled.has_value());
  EXPECT_EQ(*bundled, platform::program_folder() / "tessdata" / "eng.traineddata");
  EXPECT_FALSE(bundled_language_data("xyz").has_value());
}

TEST(TesseractOcr, ReadsLanguageDataFromAFolderWithNonAsciiLetters) {
  const auto bundled = bundled_language_data("eng");
  ASSERT_TRUE(bundled.has_value());
  TempFolder root;
  const std::filesystem::path folder = root.path() / std::filesystem::path(u8"Veri klasörü ğüşİ");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(*bundled, folder / "eng.traineddata");
  // The path is handed over as UTF-8 bytes in a plain string. u8string() yields char8_t elements,
  // hence the copy element by element.
  const std::u8string utf8 = folder.u8string();
  TesseractOcr ocr({std::string(utf8.begin(), utf8.end()), "eng"});
  EXPECT_EQ(ocr.digits(black_on_white("90210")), "90210\n");
}

TEST(TesseractOcr, RefusesImagesItCannotRead) {
  TesseractOcr ocr;
  // Three separate reasons to refuse: no pixels, 16-bit depth, and four channels. The last two
  // have a valid size, so only their type can be the cause.
  EXPECT_THROW((void)ocr.digits(cv::Mat()), OcrError);
  EXPECT_THROW((void)ocr.digits(cv::Mat(10, 10, CV_16UC1, cv::Scalar(0))), OcrError);
  EXPECT_THROW((void)ocr.digits(cv::Mat(10, 10, CV_8UC4, cv::Scalar(0))), OcrError);
}

TEST(TesseractOcr, ThreadsReadWithTheirOwnApiAndAgree) {
  const cv::Mat first = black_on_white("120500");
  const cv::Mat second = black_on_white("BIRAKAMAZSIN");
  TesseractOcr ocr;
  constexpr int THREADS = 3;
  // Sized before the threads start, so each thread writes its own element and the vectors never
  // reallocate under them.
  std::vector<std::string> digits(THREADS);
  std::vector<std::string> words(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives them thanks to the joins below. Each thread alternates
    // between the two modes, so a mode shared across threads would show up as a wrong text.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        digits[t] = ocr.digits(first);
        words[t] = ocr.text(second);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) {
    EXPECT_EQ(digits[t], "120500\n");
    EXPECT_EQ(words[t], "BIRAKAMAZSIN\n");
  }
}

}  // namespace
}  // namespace ravelin
