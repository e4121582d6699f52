# The OCR language data that ships next to the executables as tessdata/eng.traineddata: the
# English model of tessdata_fast (Apache-2.0), the same file Debian's tesseract-ocr-eng
# installs, so that both platforms read alike. On Windows point RAVELIN_TESSDATA_FILE at a
# copy of that file.
set(RAVELIN_TESSDATA_FILE "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"
    CACHE FILEPATH "eng.traineddata (tessdata_fast) to ship in the program folder")

if(EXISTS "${RAVELIN_TESSDATA_FILE}")
  configure_file("${RAVELIN_TESSDATA_FILE}"
                 "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/tessdata/eng.traineddata" COPYONLY)
elseif(WIN32)
  # Without it the program has no OCR at all on Windows.
  message(FATAL_ERROR "RAVELIN_TESSDATA_FILE: no file at '${RAVELIN_TESSDATA_FILE}'")
else()
  message(WARNING "No ${RAVELIN_TESSDATA_FILE}: the OCR falls back to the system's data")
endif()
