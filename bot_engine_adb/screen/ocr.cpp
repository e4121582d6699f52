#include "bot_engine_adb/screen/ocr.h"

#include <clocale>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/recent_reads.h"
#include "platform/process.h"

namespace ravelin {
namespace {

// Set on the API for every read: without it the automatic layout modes print "Estimating
// resolution as N" on stderr at every call.
constexpr int SOURCE_RESOLUTION_PPI = 300;

// Packed, a loot figure's mask or a count band takes a few kilobytes: room for some hundreds.
constexpr std::size_t RECENT_READS_BYTES = std::size_t{1} << 20;

struct ApiDeleter {
  void operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
  }
};
using ApiHandle = std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter>;

// The folder Tesseract looked in when it did its own lookup: TESSDATA_PREFIX or its built-in
// default.
std::string tried_datapath(tesseract::TessBaseAPI& api) {
  const char* resolved = api.GetDatapath();
  return resolved != nullptr ? resolved : "Tesseract's default data folder";
}

std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string language_file_name(const std::string& language) { return language + ".traineddata"; }

// The language data file this API should read itself, if any: the given folder's, else the one
// shipped next to the program. None means Tesseract's own lookup.
std::optional<std::filesystem::path> own_language_data(const TesseractOptions& options) {
  if (!options.datapath.empty())
    return utf8_path(options.datapath) / utf8_path(language_file_name(options.language));
  return bundled_language_data(options.language);
}

// Read by us rather than by Tesseract, whose file lookup takes narrow paths: on Windows those
// lose every letter outside the ANSI code page, and the program folder may hold such letters.
std::string read_language_data(const std::filesystem::path& file, const TesseractOptions& options) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    const auto folder = file.parent_path().u8string();
    throw OcrError("OCR: cannot load the Tesseract language data '" + options.language + "' (" +
                   language_file_name(options.language) + ") from " +
                   std::string(folder.begin(), folder.end()));
  }
  return bytes;
}

ApiHandle make_api(const TesseractOptions& options) {
  // Tesseract parses its data files with the C library and needs the C numeric locale.
  static std::once_flag numeric_locale;
  std::call_once(numeric_locale, [] { std::setlocale(LC_NUMERIC, "C"); });

  ApiHandle api(new tesseract::TessBaseAPI());
  const std::optional<std::filesystem::path> file = own_language_data(options);
  int status = 0;
  std::string tried;
  if (file) {
    const std::string data = read_language_data(*file, options);
    status = api->Init(data.data(), static_cast<int>(data.size()), options.language.c_str(),
                       tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr, nullptr, false, nullptr);
    const auto folder = file->parent_path().u8string();
    tried.assign(folder.begin(), folder.end());
  } else {
    status = api->Init(nullptr, options.language.c_str(), tesseract::OEM_LSTM_ONLY);
    if (status != 0) tried = tried_datapath(*api);
  }
  if (status != 0) {
    throw OcrError("OCR: cannot load the Tesseract language data '" + options.language + "' (" +
                   language_file_name(options.language) + ") from " + tried);
  }
  return api;
}

// The calling thread's API for these options, made at first use.
tesseract::TessBaseAPI& thread_api(const TesseractOptions& options) {
  thread_local std::map<std::pair<std::string, std::string>, ApiHandle> apis;
  const auto key = std::make_pair(options.datapath, options.language);
  auto it = apis.find(key);
  if (it == apis.end()) it = apis.emplace(key, make_api(options)).first;
  return *it->second;
}

// Tesseract wants RGB or grey bytes; keeps the converted image alive while the API reads it.
cv::Mat tesseract_pixels(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) {
    throw OcrError("OCR: the image must be 8-bit grey or BGR and not empty");
  }
  cv::Mat pixels;
  if (image.channels() == 3) {
    cv::cvtColor(image, pixels, cv::COLOR_BGR2RGB);
  } else {
    pixels = image.isContinuous() ? image : image.clone();
  }
  return pixels;
}

// Sets the page mode and the whitelist for this read: variables do not survive from one use of
// the API to another in a way we want to rely on, and values set before Init are lost.
void prepare(tesseract::TessBaseAPI& api, tesseract::PageSegMode mode, const char* whitelist,
             const cv::Mat& pixels) {
  api.SetPageSegMode(mode);
  api.SetVariable("tessedit_char_whitelist", whitelist);
  api.SetImage(pixels.data, pixels.cols, pixels.rows, static_cast<int>(pixels.elemSize()),
               static_cast<int>(pixels.step));
  api.SetSourceResolution(SOURCE_RESOLUTION_PPI);
}

std::string recognise_text(tesseract::TessBaseAPI& api) {
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  api.Clear();
  if (!text) throw OcrError("OCR: Tesseract failed to recognise the image");
  return std::string(text.get());
}

}  // namespace

std::optional<std::filesystem::path> bundled_language_data(const std::string& language) {
  std::filesystem::path folder;
  try {
    folder = platform::program_folder();
  } catch (const std::runtime_error&) {
    return std::nullopt;  // Tesseract's own lookup still has a chance
  }
  std::error_code error;
  const std::filesystem::path file = folder / "tessdata" / utf8_path(language_file_name(language));
  if (std::filesystem::is_regular_file(file, error)) return file;
  return std::nullopt;
}

TesseractOcr::TesseractOcr(TesseractOptions options) : options_(std::move(options)) {}

std::string TesseractOcr::digits(const cv::Mat& image) {
  const cv::Mat pixels = tesseract_pixels(image);
  tesseract::TessBaseAPI& api = thread_api(options_);
  prepare(api, tesseract::PSM_SINGLE_BLOCK, "0123456789", pixels);
  return recognise_text(api);
}

std::string TesseractOcr::text(const cv::Mat& image) {
  const cv::Mat pixels = tesseract_pixels(image);
  tesseract::TessBaseAPI& api = thread_api(options_);
  prepare(api, tesseract::PSM_AUTO, "", pixels);
  return recognise_text(api);
}

std::vector<OcrWord> TesseractOcr::words(const cv::Mat& image) {
  const cv::Mat pixels = tesseract_pixels(image);
  tesseract::TessBaseAPI& api = thread_api(options_);
  prepare(api, tesseract::PSM_AUTO, "", pixels);
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    throw OcrError("OCR: Tesseract failed to recognise the image");
  }
  std::vector<OcrWord> words;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word) continue;
      OcrWord out;
      out.text = word.get();
      int right = 0;
      int bottom = 0;
      it->BoundingBox(tesseract::RIL_WORD, &out.left, &out.top, &right, &bottom);
      out.width = right - out.left;
      out.height = bottom - out.top;
      out.confidence = it->Confidence(tesseract::RIL_WORD);
      words.push_back(std::move(out));
    } while (it->Next(tesseract::RIL_WORD));
  }
  it.reset();
  api.Clear();
  return words;
}

std::shared_ptr<OcrReader> default_ocr() {
  static const std::shared_ptr<OcrReader> ocr =
      std::make_shared<RecentReads>(std::make_shared<TesseractOcr>(), RECENT_READS_BYTES);
  return ocr;
}

}  // namespace ravelin
