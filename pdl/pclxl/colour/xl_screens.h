// The halftone screens of the drawn objects.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// Halftone screens. Object classes are the kinds of drawn object the core tells apart (0, 1, 2).
inline constexpr DWORD kXlObjectClassCount = 3;
inline constexpr DWORD kProfileScreenPerClass = 0x0100;
// Object class of the current drawing call (1 when the core cannot say).
DWORD PDL_CurrentObjectClass(PDEV* pdev);
// The screen of an object class from the screen tables and the settings' screen selector; the
// device's default screen for a class outside 0..2.
DWORD PDL_GetScreenForClass(PDEV* pdev, DWORD objectClass);
// The screen a halftoning object is made with for an object class: the class's own screen on
// models that screen each class apart, else the device's default screen.
DWORD PDL_HalftoneScreenFor(PDEV* pdev, DWORD objectClass);
