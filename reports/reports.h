// TESSREP's reports, one per menu choice.
#pragma once

#include <string_view>

void BuildLabelIndex();                          // 1, before the labels
void WriteAllLabels();                           // 1
void WriteSelectedLabels(std::string_view Code); // 2
void WriteDirectory();                           // 3
void WriteFamilyReport();                        // 4
void WriteDetailListing();                       // 5
