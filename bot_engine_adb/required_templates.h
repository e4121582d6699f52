#pragma once
// The one table of the button templates (top folder, names without ".png") that a battle and a
// wall upgrade look for. The steps take each template's name and threshold from here, and every
// list of what the user must cut (the setup check, the capture tool) is built from the same
// entries, so the lists cannot fall out of step with the steps.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ravelin {

inline constexpr double DEFAULT_BUTTON_THRESHOLD = 0.75;

// The game screen on which a template is seen; templates of one screen are on it together.
enum class GameScreen {
  home,
  match_menu,
  army,
  opponent_preview,
  battle,
  end_confirm,
  result,
  return_home,
  wall_row,
  wall_dialog,
  wall_confirm,
};

struct NeededTemplate {
  const char* name;
  double threshold;  // the score at which the step counts it as found
  GameScreen screen;
  // The template the same step looks for in its place: the same button under another label,
  // never shown together with this one.
  const char* shown_instead = nullptr;
};

namespace needed {
// The attack cycle.
inline constexpr NeededTemplate SALDIR_ANA{"saldir_ana", DEFAULT_BUTTON_THRESHOLD,
                                           GameScreen::home};
inline constexpr NeededTemplate ESLESME_BUL{"eslesme_bul", DEFAULT_BUTTON_THRESHOLD,
                                            GameScreen::match_menu};
inline constexpr NeededTemplate SALDIR_RAKIP{"saldir_rakip", DEFAULT_BUTTON_THRESHOLD,
                                             GameScreen::army};
inline constexpr NeededTemplate ILERI{"ileri", 0.65, GameScreen::opponent_preview};
// One button: "give up" from the first drop until a star is won, "end battle" otherwise.
inline constexpr NeededTemplate SAVASI_BITIR{"savasi_bitir", 0.55, GameScreen::battle, "teslim_ol"};
inline constexpr NeededTemplate TESLIM_OL{"teslim_ol", 0.62, GameScreen::battle, "savasi_bitir"};
inline constexpr NeededTemplate TAMAM_ONAY{"tamam_onay", DEFAULT_BUTTON_THRESHOLD,
                                           GameScreen::end_confirm};
inline constexpr NeededTemplate TAMAM{"tamam", DEFAULT_BUTTON_THRESHOLD, GameScreen::result};
inline constexpr NeededTemplate EVE_DON{"eve_don", DEFAULT_BUTTON_THRESHOLD,
                                        GameScreen::return_home};
// The wall upgrade (it also needs SALDIR_ANA, to know it starts on the home screen).
inline constexpr NeededTemplate GUCLENDIR{"guclendir", DEFAULT_BUTTON_THRESHOLD, GameScreen::home};
inline constexpr NeededTemplate DAHA_FAZLASINI_YUKSELT{
    "daha_fazlasini_yukselt", DEFAULT_BUTTON_THRESHOLD, GameScreen::wall_row};
inline constexpr NeededTemplate DUVAR_EKLE{"duvar_ekle", DEFAULT_BUTTON_THRESHOLD,
                                           GameScreen::wall_dialog};
inline constexpr NeededTemplate DUVAR_CIKAR{"duvar_cikar", DEFAULT_BUTTON_THRESHOLD,
                                            GameScreen::wall_dialog};
inline constexpr NeededTemplate YUKSELT_IKSIR{"yukselt_iksir", DEFAULT_BUTTON_THRESHOLD,
                                              GameScreen::wall_dialog};
inline constexpr NeededTemplate TAMAM_DUVAR{"tamam_duvar", DEFAULT_BUTTON_THRESHOLD,
                                            GameScreen::wall_confirm};
}  // namespace needed

// The unit cards are matched at this score.
inline constexpr double CARD_THRESHOLD = DEFAULT_BUTTON_THRESHOLD;

inline constexpr std::array<NeededTemplate, 9> ATTACK_CYCLE_NEEDS = {
    needed::SALDIR_ANA, needed::ESLESME_BUL,  needed::SALDIR_RAKIP,
    needed::ILERI,      needed::SAVASI_BITIR, needed::TESLIM_OL,
    needed::TAMAM_ONAY, needed::TAMAM,        needed::EVE_DON};

inline constexpr std::array<NeededTemplate, 7> WALL_UPGRADE_NEEDS = {
    needed::SALDIR_ANA, needed::GUCLENDIR,   needed::DAHA_FAZLASINI_YUKSELT,
    needed::DUVAR_EKLE, needed::DUVAR_CIKAR, needed::YUKSELT_IKSIR,
    needed::TAMAM_DUVAR};

namespace detail {
template <std::size_t N>
constexpr std::array<const char*, N> names_of(const std::array<NeededTemplate, N>& needs) {
  std::array<const char*, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = needs[i].name;
  return names;
}
}  // namespace detail

inline constexpr std::array<const char*, 9> ATTACK_CYCLE_TEMPLATES =
    detail::names_of(ATTACK_CYCLE_NEEDS);
inline constexpr std::array<const char*, 7> WALL_UPGRADE_TEMPLATES =
    detail::names_of(WALL_UPGRADE_NEEDS);

// Both lists, each name once, in the order above.
std::vector<NeededTemplate> needed_button_templates();

// The entry of the table with this name, if any.
std::optional<NeededTemplate> needed_template_named(std::string_view name);

// The screen in the user's words, as in "{screen} açıkken kes".
const char* screen_label(GameScreen screen);

}  // namespace ravelin
