// The staple line of the PJL job header, which the model profiles install as their staple
// entry of the operations table, and the installation of this module's own operations into the
// device's table where the model's class names them.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// "@PJL COMMENT KYRPJL SET STAPLE=..." CR LF, or nothing when stapling is off and the saddle
// stitch is on.
void PCLCMD_WriteStaple(PDEV* pdev);
// The staple position after the settings block's remap (the position of the finisher that is
// mounted the other way round).
BYTE PDL_RemapStaplePosition(PDEV* pdev, BYTE position);
// Fills the empty entries of the device's operations table whose class installs one of this
// module's operations by name.
void PDL_InstallModuleOperations(PDEV* pdev);
