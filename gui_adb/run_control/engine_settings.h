#pragma once
// The values Start takes from the panel, in the form the engine's constructor wants them.
#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/settings/run_settings.h"

namespace ravelin::run_control {

// Every field carried over as it is; the three selections always passed (an empty list means
// none of that kind), the drop points unchanged, the serial left to the connection.
EngineSettings to_engine_settings(const settings::RunSettings& run);

}  // namespace ravelin::run_control
