#pragma once
// The texts of the download's progress window.
#include <cstdint>
#include <string>

namespace ravelin::update {

inline constexpr const char* PROGRESS_TITLE = "Güncelleme İndiriliyor";
inline constexpr const char* PROGRESS_CANCEL = "İptal";

// Whole percent of `total`, rounded down; 100 when there is nothing to fetch.
int download_percent(std::uint64_t received, std::uint64_t total);

// "İndirilen: 1.234.567 / 2.000.000 bayt (%61)": Turkish digit groups and percent sign.
std::string download_progress_text(std::uint64_t received, std::uint64_t total);

}  // namespace ravelin::update
