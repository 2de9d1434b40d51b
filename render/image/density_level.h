// The output density of the vector path, set once at device enable from the devmode's density
// setting and kept in the device's output value.
#pragma once

struct PDEV;

void ApplyDensityLevel(PDEV* pdev);
