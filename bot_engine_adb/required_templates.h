#pragma once
// The button templates (top folder, names without ".png") that each part of a battle looks
// for, so that a setup check can tell the user which files are missing.
#include <array>

namespace ravelin {

inline constexpr std::array<const char*, 9> ATTACK_CYCLE_TEMPLATES = {
    "saldir_ana", "eslesme_bul", "saldir_rakip", "ileri",  "savasi_bitir",
    "teslim_ol",  "tamam_onay",  "tamam",        "eve_don"};

inline constexpr std::array<const char*, 7> WALL_UPGRADE_TEMPLATES = {
    "saldir_ana",    "guclendir",  "daha_fazlasini_yukselt", "duvar_ekle", "duvar_cikar",
    "yukselt_iksir", "tamam_duvar"};

}  // namespace ravelin
