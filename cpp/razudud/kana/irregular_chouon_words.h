// The constant lists behind the kana output rules: words whose long vowel is
// spelled irregularly, and the consonant letters that become a small tsu.
#pragma once

#include <string>
#include <vector>

namespace KanaProc {

extern const std::vector<std::u32string> irregularEeWords;  // 119 words
extern const std::vector<std::u32string> irregularOoWords;  // 829 words

// k g s z t d n h b p m y r w in both cases, and their Cyrillic counterparts.
inline constexpr char32_t sokuonConsonants[] = {
    U'k', U'g', U's', U'z', U't', U'd', U'n', U'h', U'b', U'p', U'm', U'y', U'r', U'w',
    U'K', U'G', U'S', U'Z', U'T', U'D', U'N', U'H', U'B', U'P', U'M', U'Y', U'R', U'W',
    U'К', U'Г', U'С', U'З', U'Т', U'Д', U'Н', U'Х', U'Б', U'П', U'М', U'Р', U'В',
    U'к', U'г', U'с', U'з', U'т', U'д', U'н', U'х', U'б', U'п', U'м', U'р', U'в',
};

}  // namespace KanaProc
