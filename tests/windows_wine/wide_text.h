#pragma once
// UTF-8 <-> UTF-16 for the Wine test programs; kept apart from the code under test on purpose.
#include <string>

namespace ravelin::wine_test {

std::wstring to_wide(const std::string& utf8);
std::string to_utf8(const std::wstring& wide);

}  // namespace ravelin::wine_test
