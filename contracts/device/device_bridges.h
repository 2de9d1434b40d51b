// The function tables a device's lower layers call upwards through. Each table's type belongs to
// the layer that calls through it (the model profiles, the rendering layer); the PDL module fills
// the profiles' table when it enables the device, the core the page transform's when it sets the
// device's transform switch, and every caller reads them from the device it was handed. Two
// devices in one process may therefore run with different tables. What job control reads of the
// running job is no table: the PDL module hands it a view and a sink for each run (JobControl).
#pragma once

struct ProfileServices;
struct PageTransformServices;

struct DeviceBridges {
  const ProfileServices* profile;              // the model profiles' view of the core and the PDL module
  const PageTransformServices* pageTransform;  // the rendering layer's view of the page transform
};
