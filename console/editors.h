// The field editors and the field-navigation protocol. A form edits field FieldNo
// until FieldNo leaves 1..N: N+1 or 999 forward, 0 or -999 backward, 32767 on Esc.
#pragma once

#include <cstdint>
#include <string>

#include "console/kit.h"

inline constexpr int16_t FieldNoPgDn = 999;
inline constexpr int16_t FieldNoPgUp = -999;
inline constexpr int16_t FieldNoEscape = 32767;

// A yes/no answer that may still be open: 0 no, 80h not yet answered, else yes.
using YesNoAnswer = uint8_t;
inline constexpr YesNoAnswer Unanswered = 0x80;

void EditText(std::string& S, int Width, int X, int Y);
void EditInteger(int16_t& N, int Width, int X, int Y);
void EditYesNo(YesNoAnswer& B, int X, int Y);
void AskYesNo(bool& Answer, int X, int Y);
void WriteYesNoAt(YesNoAnswer B, int X, int Y);
bool IsAnswered(YesNoAnswer B);
void StepField(int Key);
void StepScreen();
