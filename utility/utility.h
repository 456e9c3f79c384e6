// TESSUTIL, the maintenance utility: the operations of its menu, and the family
// browser they share.
#pragma once

#include <string>

// The bottom row of the menu box; the banner's rows below it are free.
inline constexpr int kMenuBottomRow = 22;

// The utility's browser: finds families by name or steps with N and P in the
// window of the calling operation, showing each as first-name cards; the family
// shown last when the user types END stays the working family.
void FindFamily();

void MoveMember();           // 1
void MoveMemberToHistory();  // 2
void MoveFamilyToHistory();  // 3
void ExportDatabase();       // 4
void CheckParentIds();       // 5
void CheckHighestNumbers();  // 6
void CreateEnvelopeIndex();  // 7
void EditSettingsFile();     // 8
