// The colour-matching record, devmode item ColourMatchingSettings: three 56-byte object records and a switch
// byte. A devmode item, so this byte layout is part of the devmode format.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kColourRecordSize = 180;
inline constexpr DWORD kColourObjects[] = {36, 92, 148};  // text, graphics, image objects
inline constexpr DWORD kColourObjectMode = 0;
inline constexpr DWORD kColourObjectIntent = 1;
inline constexpr DWORD kColourObjectEnable = 2;
inline constexpr DWORD kColourObjectProfile = 4;  // ANSI name, 13 characters and terminator
inline constexpr DWORD kColourRecordSwitch = 175;
